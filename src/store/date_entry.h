#pragma once
// Dates and times as people type them, for the GoTo entry, the event form,
// quick entry and the command line. Each parse gives the value, or nothing
// and a plain reason.
//
// Dates: month/day/yyyy, the GoTo entry's form (blanks around a part and a
// sign are allowed, the year is four characters), or ISO yyyy-mm-dd (the
// month and day one or two digits). Years 1 to 9999; a day that does not
// exist (2/30/2026) is refused.
//
// Times: 24-hour H:MM or HH:MM (0:00 to 23:59), or 12-hour with am or pm
// in any case, written right after it: 9am, 9:30pm, 12am (midnight), 12pm
// (noon); the hour then runs 1 to 12. A bare number ("10") is no time, so
// that a summary beginning with a number is never taken for one; 24:00 is
// refused, midnight at the end of a day being 0:00 of the next.
#include <optional>
#include <string>
#include <string_view>

#include "store/edate.h"

namespace mobrin {

template <class T>
struct Parsed {
  std::optional<T> value;
  std::string reason;  // empty when `value` is set
  explicit operator bool() const { return value.has_value(); }
};

struct TimeOfDay {
  int hour = 0, minute = 0;
  bool operator==(const TimeOfDay&) const = default;
};

// m/d/yyyy only, by the GoTo entry's rules and with its reasons ("expected
// month/day/year, got 2 parts", "year part must be 4 characters, got 2",
// "day part is not a number", "no such date: month 2, day 30, year 2026").
Parsed<Edate> parse_slash_date(std::string_view text);
// m/d/yyyy or yyyy-mm-dd.
Parsed<Edate> parse_date_entry(std::string_view text);
Parsed<TimeOfDay> parse_time_entry(std::string_view text);

}  // namespace mobrin
