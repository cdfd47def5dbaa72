/*
 * Converts between iCalendar date text and plain numbers, with the same range checks in both
 * directions. Parsing reads fixed-width fields and reports bad input as nullopt, while formatting
 * throws. Both rest on is_real_date() and valid_time().
 */
#include "ical/datetime.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace ical {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads `len` digits at s[pos]; -1 when any is not a digit.
int digits(std::string_view s, std::size_t pos, std::size_t len) {
  // The length is not checked here: the caller must make sure that pos + len lies within `s`. A
  // result of -1 then fails the caller's range checks, so it needs no test of its own.
  int v = 0;
  for (std::size_t i = pos; i < pos + len; ++i) {
    if (!is_digit(s[i])) return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool valid_time(int hour, int minute, int second) {
  // Second 60 is let through for leap seconds.
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60;
}

}  // namespace

int days_in_month(int year, int month) {
  // Zero days makes is_real_date() refuse any day of such a month. For real months the leap-year
  // rule applies: February has 29 days in 2024 and 28 in 2023.
  if (month < 1 || month > 12) return 0;
  using namespace std::chrono;
  const year_month_day_last last{std::chrono::year{year},
                                 month_day_last{std::chrono::month{static_cast<unsigned>(month)}}};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

bool is_real_date(int year, int month, int day) {
  return year >= 1 && year <= 9999 && day >= 1 && day <= days_in_month(year, month);
}

std::optional<DateTimeValue> parse_date_or_datetime(std::string_view raw) {
  // yyyymmdd (8) or yyyymmddThhmmss (15) with an optional Z (16)
  if (raw.size() != 8 && raw.size() != 15 && raw.size() != 16) return std::nullopt;
  DateTimeValue v;
  v.year = digits(raw, 0, 4);
  v.month = digits(raw, 4, 2);
  v.day = digits(raw, 6, 2);
  if (!is_real_date(v.year, v.month, v.day)) return std::nullopt;
  if (raw.size() == 8) return v;
  // Only sizes 15 and 16 get this far, so index 8 exists. The Z is checked but not recorded in the
  // result; is_utc() reads it from the raw text.
  if (raw[8] != 'T' || (raw.size() == 16 && raw[15] != 'Z')) return std::nullopt;
  v.has_time = true;
  v.hour = digits(raw, 9, 2);
  v.minute = digits(raw, 11, 2);
  v.second = digits(raw, 13, 2);
  if (!valid_time(v.hour, v.minute, v.second)) return std::nullopt;
  return v;
}

bool is_utc(std::string_view raw) { return !raw.empty() && (raw.back() == 'Z' || raw.back() == 'z'); }

std::string format_date(int year, int month, int day) {
  if (!is_real_date(year, month, day))
    throw std::invalid_argument("not a real date: " + std::to_string(year) + "-" +
                                std::to_string(month) + "-" + std::to_string(day));
  // Room for any three ints: the compiler cannot see the range checked above.
  char buf[3 * 11 + 1];
  // For example, 2024, 3, 7 gives "20240307".
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
  return buf;
}

std::string format_datetime(int year, int month, int day, int hour, int minute, int second) {
  if (!valid_time(hour, minute, second))
    throw std::invalid_argument("not a time of day: " + std::to_string(hour) + ":" +
                                std::to_string(minute) + ":" + std::to_string(second));
  std::string out = format_date(year, month, day);
  char buf[16];
  // The checked ranges keep this to 7 characters: 9, 5, 0 gives "T090500".
  std::snprintf(buf, sizeof buf, "T%02d%02d%02d", hour, minute, second);
  return out + buf;
}

}  // namespace ical
