#pragma once
// DATE and DATE-TIME values as written (Z and TZID are not interpreted).
#include <optional>
#include <string>
#include <string_view>

namespace ical {

struct DateTimeValue {
  int year = 0, month = 0, day = 0;
  bool has_time = false;
  int hour = 0, minute = 0, second = 0;
};

// yyyymmdd or yyyymmddThhmmss[Z]; the date must be a real day of years
// 1..9999 and the time in range. nullopt when it is no date.
std::optional<DateTimeValue> parse_date_or_datetime(std::string_view raw);
// Zero-padded; both throw std::invalid_argument for a day that is not real
// or a time out of range, which could not be read back.
std::string format_date(int year, int month, int day);  // yyyymmdd
std::string format_datetime(int year, int month, int day, int hour, int minute,
                            int second);  // yyyymmddThhmmss, floating
bool is_real_date(int year, int month, int day);
// A DATE-TIME value written in UTC: it ends in Z (or z, as letters in the
// grammar may be of either case).
bool is_utc(std::string_view raw);
int days_in_month(int year, int month);

}  // namespace ical
