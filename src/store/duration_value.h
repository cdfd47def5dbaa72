#pragma once
// A DURATION value (RFC 5545 3.3.6) kept as its two kinds of length: whole
// days, which follow the wall clock across a change of UTC offset, and
// exact seconds, which do not.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mobrin {

struct DurationValue {
  std::int64_t days = 0;     // weeks count as 7 days
  std::int64_t seconds = 0;  // both negative for a negative duration
  bool operator==(const DurationValue&) const = default;
};

// [+-]P[nW][nD][T[nH][nM][nS]]; nullopt when malformed.
std::optional<DurationValue> parse_duration_value(std::string_view text);
// The same as one count of seconds, a day taken as 86,400 (the wall
// clock's days): what a length or an alarm's offset adds to a wall time.
std::optional<std::int64_t> parse_duration_seconds(std::string_view text);
// "P2D", "PT1H30M", "P1DT2H", "PT0S"; a negative one starts with '-'.
// Weeks are never written, as RFC 5545 forbids mixing them with days.
std::string format_duration_value(const DurationValue& d);

}  // namespace mobrin
