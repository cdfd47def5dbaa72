#pragma once
// Realistic calendar files for the store benchmarks: DATE and DATE-TIME
// starts, TZIDs with their VTIMEZONEs, recurrence rules, alarms, folded
// multi-line descriptions and non-ASCII text, about 600 bytes an event.
#include <string>

namespace benchgen {

// A whole calendar of `events` events (CR LF line ends), the same for the
// same arguments.
std::string make_calendar(int events, unsigned seed = 1);

}  // namespace benchgen
