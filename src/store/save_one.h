#pragma once
// Writing one calendar alone, as a command or an import does, while the
// others keep their unsaved edits for the user's own save.
#include <string>

namespace mobrin {

// Backs up and writes calendar `name` (through the save's merge with any
// outside change), whatever the other calendars' flags say; those are
// left as they were. True when the calendar ends up written; failures were
// reported through the save reporter.
bool save_one_calendar(const std::string& name);

}  // namespace mobrin
