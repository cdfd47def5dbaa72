/*
 * Turns a day into a DATE value, refusing one that does not exist, or into month-first text, which
 * is not checked.
 */
#include "store/edate.h"

#include <cstdio>
#include <stdexcept>

namespace mobrin {

ical::DateTimeValue Edate::to_datetime_date() const {
  if (!ical::is_real_date(year, month, day))
    throw std::invalid_argument("day is out of range for month: " + as_string());
  ical::DateTimeValue v;
  v.year = year;
  v.month = month;
  v.day = day;
  return v;
}

std::string Edate::as_string() const {
  // Holds any three ints: at most 36 characters with the slashes and the closing null.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%4d", month, day, year);
  return buf;
}

}  // namespace mobrin
