#include "store/new_event_calendar.h"

#include <algorithm>
#include <string_view>

namespace mobrin {
namespace {

// The first-run calendar is named with a capital letter and so is not
// matched here: only a lower-case file name is preferred.
constexpr std::string_view PREFERRED_CALENDAR = "mobrin-default-calendar";

}  // namespace

std::optional<std::string> preferred_new_event_calendar(std::vector<std::string> names) {
  if (names.empty()) return std::nullopt;
  std::sort(names.begin(), names.end());  // by code point: upper case first
  const auto preferred = std::find_if(names.begin(), names.end(), [](const std::string& n) {
    return n.starts_with(PREFERRED_CALENDAR);
  });
  return preferred != names.end() ? *preferred : names.front();
}

}  // namespace mobrin
