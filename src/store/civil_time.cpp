/*
 * Converts between dates and day numbers with integer arithmetic, and builds civil seconds on top
 * by adding or splitting off the time of day.
 */
#include "store/civil_time.h"

namespace mobrin {

// Howard Hinnant's days-from-civil algorithm: exact over the whole
// proleptic Gregorian calendar.
std::int64_t days_from_civil(int year, int month, int day) {
  // January and February count as months of the year before, which puts the leap day at the year's
  // end, where it shifts no later month.
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days; 719468 makes 1970-01-01 day 0 (4 * 146097 + 135080 - 719468).
  return era * 146097 + doe - 719468;
}

Edate civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return Edate(month, day, year);
}

CivilSeconds civil_seconds(const ical::DateTimeValue& v) {
  CivilSeconds s = days_from_civil(v.year, v.month, v.day) * SECONDS_PER_DAY;
  if (v.has_time) s += v.hour * 3600 + v.minute * 60 + v.second;
  return s;
}

ical::DateTimeValue civil_value(CivilSeconds s, bool has_time) {
  // Flooring keeps the seconds below within 0 to 86399: s = -1 gives day -1 and 86399, which is
  // 23:59:59 on 1969-12-31.
  const std::int64_t days = day_of(s);
  const Edate d = civil_from_days(days);
  ical::DateTimeValue v;
  v.year = d.year;
  v.month = d.month;
  v.day = d.day;
  v.has_time = has_time;
  if (has_time) {
    const int secs = static_cast<int>(s - days * SECONDS_PER_DAY);
    v.hour = secs / 3600;
    v.minute = secs / 60 % 60;
    v.second = secs % 60;
  }
  return v;
}

}  // namespace mobrin
