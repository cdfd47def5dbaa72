/*
 * Takes one zone name from TZ or, when that is unset or empty, from ICU's detection, then folds
 * the spellings of UTC into one.
 */
#include "store/local_zone_name.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace mobrin {
namespace {

// The names of UTC written as a Z time, which needs no VTIMEZONE.
bool names_utc(std::string_view name) {
  constexpr std::array<std::string_view, 9> UTC_NAMES = {
      "UTC", "Etc/UTC", "UCT", "Etc/UCT", "Universal", "Etc/Universal", "Zulu", "Etc/Zulu", "UTC0"};
  for (std::string_view n : UTC_NAMES)
    if (name == n) return true;
  return false;
}

std::string from_tz_variable(std::string_view tz) {
  if (tz.starts_with(':')) tz.remove_prefix(1);
  constexpr std::string_view ZONEINFO = "/zoneinfo/";
  // The last match is cut, so "/usr/share/zoneinfo/Europe/Berlin" gives "Europe/Berlin"; a value
  // without a leading slash is kept whole.
  if (const auto at = tz.rfind(ZONEINFO); tz.starts_with('/') && at != std::string_view::npos)
    tz.remove_prefix(at + ZONEINFO.size());
  return std::string(tz);
}

}  // namespace

std::string local_zone_name() {
  std::string name;
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    name = from_tz_variable(tz);
  } else {
    const std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    if (host) host->getID(id);
    id.toUTF8String(name);
    // ICU's id for a zone it could not identify is turned into the empty result that means no
    // name.
    if (name == "Etc/Unknown") name.clear();
  }
  return names_utc(name) ? "UTC" : name;
}

}  // namespace mobrin
