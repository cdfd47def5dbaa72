/*
 * Converts field by field between the store's civil seconds and libical's broken-down time; a zone
 * is attached on the way out and ignored on the way back.
 */
#include "store/libical_time.h"

namespace mobrin {

icaltimetype libical_time(CivilSeconds s, bool is_date, icaltimezone* zone) {
  // The flag asks for a time of day, hence the negation.
  const ical::DateTimeValue v = civil_value(s, !is_date);
  icaltimetype t = icaltime_null_time();
  t.year = v.year;
  t.month = v.month;
  t.day = v.day;
  t.hour = v.hour;
  t.minute = v.minute;
  t.second = v.second;
  t.is_date = is_date ? 1 : 0;
  t.zone = zone;
  return t;
}


CivilSeconds civil_seconds_of(const icaltimetype& t) {
  ical::DateTimeValue v;
  v.year = t.year;
  v.month = t.month;
  v.day = t.day;
  v.has_time = !t.is_date;
  v.hour = t.hour;
  v.minute = t.minute;
  v.second = t.second;
  return civil_seconds(v);
}

}  // namespace mobrin
