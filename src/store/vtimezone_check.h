#pragma once
// Whether a calendar's own VTIMEZONE may be handed to libical: read by our
// code first, so that no rule, offset or count a file gives can make
// libical's zone expansion endless or huge. The bounds and their reasons
// are listed in docs/RELIABILITY.md ("Time zones a file gives").
#include <cstdint>
#include <optional>
#include <string>

#include "ical/component.h"

namespace mobrin {

// libical works out a zone's changes of offset up to this year and no
// further (ICALTIMEZONE_MAX_YEAR of a 64-bit build).
inline constexpr int LIBICAL_LAST_ZONE_YEAR = 2582;
// At most this many changes of offset (each onset of each observance up to
// LIBICAL_LAST_ZONE_YEAR) and this many periods stepped by the observances'
// rules; a COUNT may not exceed the first.
inline constexpr std::int64_t MAX_ZONE_CHANGES = 10000;
inline constexpr std::int64_t MAX_ZONE_RULE_STEPS = 50000;

struct VtimezoneCheck {
  // Why the definition cannot be used, as a phrase for a notice ("a rule
  // repeating more often than daily: ..."); empty when it can.
  std::string refused;
  // The day (days since 1970-01-01, wall time) from which the zone's
  // changes of offset repeat exactly every 400 Gregorian years (146097
  // days): every onset after it comes from a rule without end whose step
  // divides 400 years, and each such rule has an onset in any stretch as
  // long as its longest gap. nullopt when that cannot be told (a rule
  // without end whose step does not divide 400 years, an RDATE that
  // cannot be read).
  std::optional<std::int64_t> repeats_from_day;
  // The changes of offset libical would work out up to its last year.
  std::int64_t changes = 0;

  bool usable() const { return refused.empty(); }
};

// Reads the observances (STANDARD, DAYLIGHT) of `vtimezone`, as libical
// would: offsets within +/-23:59:59; one readable DTSTART (an observance
// without one is passed over, as libical does); rules repeating DAILY to
// YEARLY that name only BYMONTH, BYMONTHDAY, BYDAY (an ordinal within a
// month; a YEARLY rule naming days names their month), WKST, INTERVAL up
// to 1000, COUNT, UNTIL and one value each of BYHOUR, BYMINUTE and
// BYSECOND, and can fall on some date; all within the bounds above, and
// within what the check itself may look at. Never throws.
VtimezoneCheck check_vtimezone(const ical::Component& vtimezone);

}  // namespace mobrin
