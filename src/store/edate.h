#pragma once
// One calendar day, the key of the events table. Shown month first
// ("03/07/2024") but ordered year first, so dates sort chronologically.
#include <cstddef>
#include <functional>
#include <string>
#include <tuple>

#include "ical/datetime.h"

namespace mobrin {

struct Edate {
  int month = 0;
  int day = 0;
  int year = 0;

  Edate() = default;
  Edate(int m, int d, int y) : month(m), day(d), year(y) {}  // unchecked

  static Edate from_datetime(const ical::DateTimeValue& v) { return {v.month, v.day, v.year}; }
  // Throws std::invalid_argument when the day does not exist (02/30).
  ical::DateTimeValue to_datetime_date() const;
  std::tuple<int, int, int> as_tuple() const { return {month, day, year}; }
  std::string as_string() const;  // "%02d/%02d/%4d"
  bool is_set() const { return month != 0; }

  bool operator==(const Edate&) const = default;
  bool operator<(const Edate& o) const {
    return std::tie(year, month, day) < std::tie(o.year, o.month, o.day);
  }
};

struct EdateHash {
  std::size_t operator()(const Edate& d) const noexcept {
    return (static_cast<std::size_t>(d.year) * 13 + d.month) * 32 + d.day;
  }
};

}  // namespace mobrin
