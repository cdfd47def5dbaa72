#pragma once
// Events written out for another program: one calendar whole, or every
// calendar's events of a range of days, in a new VCALENDAR that carries
// the VTIMEZONE of every TZID its events use.
#include <optional>
#include <string>
#include <vector>

#include "ical/component.h"
#include "store/edate.h"

namespace mobrin {

// The days an export covers, both included; a bound left out is no bound.
struct ExportRange {
  std::optional<Edate> first, last;
};

// A new VCALENDAR (VERSION, PRODID) holding the events of the loaded
// calendars named in `calendars`: all of them, or with `range` those with
// a date in it; a series with any date in the range goes whole, with its
// dates changed on their own. Without a last day a series counts when it
// has a date on or after the first within ten years of it (or of its
// start), as the month window looks ahead. Each TZID used gets the calendar's own
// VTIMEZONE, else one made for an IANA name. The events are shared with
// the calendars, not copied. Throws std::out_of_range for an unknown name.
ical::ComponentPtr export_calendars(const std::vector<std::string>& calendars,
                                    const std::optional<ExportRange>& range);

// Writes `tree` to `path` through a temporary file renamed into place, so
// the file holds the whole export or what it held before. Throws a
// StoreError naming the path.
void write_export(const std::string& path, const ical::Component& tree);

// The number of VEVENTs of `tree`.
std::size_t event_count(const ical::Component& tree);

}  // namespace mobrin
