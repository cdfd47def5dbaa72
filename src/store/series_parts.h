#pragma once
// The parts of a repeating event in its calendar (the series and the
// overrides sharing its UID) and the dates their properties name, read in
// the zone they are written in: what removing, ending and splitting a
// series all need.
#include <string>
#include <vector>

#include "ical/component.h"
#include "store/civil_time.h"
#include "store/event_data.h"
#include "store/zones.h"

namespace mobrin {

// The calendar tree of `record`; throws std::out_of_range when there is none.
const ical::ComponentPtr& calendar_of(const EventData& record);

// A series: no RECURRENCE-ID, and an RRULE or RDATE.
bool is_series(const ical::Component& vevent);

// The VEVENTs of `calendar` with this UID (unescaped), in file order.
std::vector<ical::ComponentPtr> events_with_uid(const ical::Component& calendar, const std::string& uid);

// A DATE or DATE-TIME property as written, with the zone it is written in:
// UTC for a trailing Z, its TZID's zone, else none (DATE, floating, a TZID
// not known), when the time is taken as written.
struct Written {
  CivilSeconds wall = 0;
  bool has_time = false;
  bool utc = false;
  const Zone* zone = nullptr;
};
// Throws std::logic_error when `p` holds no date.
Written read_written(const ical::Property& p, const std::string& calendar, ZoneResolver& zones);

// `w` as a wall time of `target`.
CivilSeconds wall_in(const Written& w, const Zone* target);
// A wall time of `source` as a wall time of `w`'s zone.
CivilSeconds wall_back(CivilSeconds wall, const Zone* source, const Written& w);

// A DATE or DATE-TIME value of `wall`, with a Z when `utc`.
std::string format_value(CivilSeconds wall, bool has_time, bool utc);

// The date an override's RECURRENCE-ID (or an EXDATE or RDATE) names, as a
// wall time of the series' start in its value type: what an EXDATE of that
// date holds.
CivilSeconds named_date(const Written& named, const Written& series_start);

}  // namespace mobrin
