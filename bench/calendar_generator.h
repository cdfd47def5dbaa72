#pragma once
// Realistic calendar files for the store benchmarks: DATE and DATE-TIME
// starts, TZIDs with their VTIMEZONEs, recurrence rules, alarms, folded
// multi-line descriptions and non-ASCII text, about 600 bytes an event.
#include <string>

namespace benchgen {

// What kinds of events a calendar holds. The default is the calendar every
// benchmark has used: a fifth repeat, timed events are zoned (TZID and
// DTEND) or in UTC (a Z time and DURATION).
struct Mix {
  int repeating_percent = 20;
  bool every_timed_zoned = false;  // UTC times become zoned ones, with their DURATION
};

// A whole calendar of `events` events (CR LF line ends), the same for the
// same arguments.
std::string make_calendar(int events, unsigned seed = 1, const Mix& mix = {});

}  // namespace benchgen
