#pragma once
// Time zones for the occurrence view: converting wall-clock times of an
// event's zone to the computer's local zone. A TZID is resolved from the
// calendar's own VTIMEZONE (its rules checked to be within bounds by
// vtimezone_check.h, then read by libical, fed only that component's
// text), else as an IANA or Windows zone name (ICU). The calendar files are
// never parsed or changed here.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "ical/component.h"
#include "store/civil_time.h"

namespace mobrin {

class Zone {
 public:
  virtual ~Zone() = default;
  // The UTC time of a wall time in this zone. A wall time that a change of
  // offset skips or repeats is read with the offset in force before the
  // change, as RFC 5545 asks.
  virtual CivilSeconds to_utc(CivilSeconds wall) const = 0;
  // The wall time in this zone of a UTC time.
  virtual CivilSeconds from_utc(CivilSeconds utc) const = 0;
};

const Zone& utc_zone();
// The computer's zone: the TZ environment variable, else the system's.
const Zone& local_zone();

// How a VTIMEZONE is read: Quick takes the rules of a recent year for the
// times they decide (see zones.cpp); Whole steps the definition from its
// start for every time, which is what Quick is checked against.
enum class ZoneReading { Quick, Whole };

// A zone following a VTIMEZONE component's rules; nullptr when libical
// cannot read them, or when they are not within the bounds that
// vtimezone_check.h sets (then `refused`, when given, says why in a phrase).
std::unique_ptr<Zone> zone_from_vtimezone(const ical::Component& vtimezone,
                                          ZoneReading reading = ZoneReading::Quick,
                                          std::string* refused = nullptr);
// A zone by IANA name ("Europe/London") or Windows name ("W. Europe
// Standard Time"); nullptr when ICU knows neither.
std::unique_ptr<Zone> zone_from_name(std::string_view name);

// Resolves and keeps the zones named by TZIDs, per calendar. An unknown
// TZID, and a VTIMEZONE whose rules cannot be used, are noted once per
// calendar (view_notices.h).
class ZoneResolver {
 public:
  // The zone `tzid` (a TZID parameter's value, quotes removed) names in
  // `calendar` (the calendar's key, its file name, and its tree): the
  // calendar's VTIMEZONE whose TZID, read as TEXT, is `tzid`; else, or when
  // that VTIMEZONE's rules cannot be used, the IANA or Windows zone of that
  // name; nullptr when neither, so the times are taken as written.
  const Zone* find(const std::string& calendar, const ical::Component& tree, const std::string& tzid);

 private:
  std::map<std::pair<std::string, std::string>, std::unique_ptr<Zone>> zones_;
};

}  // namespace mobrin
