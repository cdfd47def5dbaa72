#include "store/zone_names.h"

#include <unicode/timezone.h>
#include <unicode/strenum.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "store/builtin_vtimezone.h"

namespace mobrin {
namespace {

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string> read_names() {
  std::vector<std::string> names;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::StringEnumeration> ids(icu::TimeZone::createTimeZoneIDEnumeration(
      UCAL_ZONE_TYPE_CANONICAL_LOCATION, nullptr, nullptr, status));
  if (U_FAILURE(status) || !ids) return names;
  while (const icu::UnicodeString* id = ids->snext(status)) {
    if (U_FAILURE(status)) break;
    std::string name;
    id->toUTF8String(name);
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

const std::vector<std::string>& iana_zone_names() {
  static const std::vector<std::string> names = read_names();
  return names;
}

std::vector<std::string> zone_names_matching(std::string_view typed, std::size_t limit) {
  const std::string needle = lower_ascii(trimmed(typed));
  // The name itself starting with it ("eur"), then a part of it, most
  // often the city ("berl", "new_y"), then anywhere.
  std::vector<std::string> starts, part_starts, contains;
  for (const std::string& name : iana_zone_names()) {
    const std::string low = lower_ascii(name);
    const auto at = low.find(needle);
    if (at == std::string::npos) continue;
    if (at == 0) starts.push_back(name);
    else if (low[at - 1] == '/' || low.find("/" + needle) != std::string::npos) part_starts.push_back(name);
    else contains.push_back(name);
  }
  starts.insert(starts.end(), part_starts.begin(), part_starts.end());
  starts.insert(starts.end(), contains.begin(), contains.end());
  if (starts.size() > limit) starts.resize(limit);
  return starts;
}

bool zone_from_typed(std::string_view typed, std::string& zone) {
  const std::string_view text = trimmed(typed);
  const std::string low = lower_ascii(text);
  if (low.empty() || low == "floating") {
    zone.clear();
    return true;
  }
  if (low == "utc" || low == "z" || low == "gmt" || low == "etc/utc") {
    zone = "UTC";
    return true;
  }
  // Typed in another case: the list's spelling. Other names the zone data
  // holds (links such as US/Eastern) are taken as typed. Either way the
  // zone must have a VTIMEZONE to write beside its TZID.
  std::string name(text);
  for (const std::string& listed : iana_zone_names())
    if (lower_ascii(listed) == low) {
      name = listed;
      break;
    }
  if (!vtimezone_for(name)) return false;
  zone = std::move(name);
  return true;
}

}  // namespace mobrin
