#pragma once
// Wall-clock times as plain seconds on a proleptic Gregorian timeline with
// no zone ("civil seconds"): day arithmetic and comparisons without any
// calendar library, and the bridge to and from ical::DateTimeValue.
#include <cstdint>

#include "ical/datetime.h"
#include "store/edate.h"

namespace mobrin {

using CivilSeconds = std::int64_t;
inline constexpr CivilSeconds SECONDS_PER_DAY = 86400;

// Days since 1970-01-01 of a Gregorian date (negative before it).
std::int64_t days_from_civil(int year, int month, int day);
// The date of a day number, as month, day and year.
Edate civil_from_days(std::int64_t days);

inline std::int64_t day_number(const Edate& d) { return days_from_civil(d.year, d.month, d.day); }
// Floor division, so times before 1970 land on the right day.
inline std::int64_t day_of(CivilSeconds s) {
  return s >= 0 ? s / SECONDS_PER_DAY : -((-s + SECONDS_PER_DAY - 1) / SECONDS_PER_DAY);
}

CivilSeconds civil_seconds(const ical::DateTimeValue& v);  // a DATE counts as its midnight
// The value at `s`; `has_time` as asked (a DATE drops the time of day).
ical::DateTimeValue civil_value(CivilSeconds s, bool has_time);

}  // namespace mobrin
