#pragma once
// The calendar a new event goes to unless the user picks another: the
// Create dialog preselects it and `mobrin --add` uses it.
#include <optional>
#include <string>
#include <vector>

namespace mobrin {

// Of the calendar file names `names`: in code point order, the first that
// begins with "mobrin-default-calendar", else the first. nullopt when
// `names` is empty.
std::optional<std::string> preferred_new_event_calendar(std::vector<std::string> names);

}  // namespace mobrin
