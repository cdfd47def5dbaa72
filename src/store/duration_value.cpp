/*
 * Reads a DURATION text in one pass over its number and unit pairs, keeping days and seconds
 * apart, and writes the two back as text. parse_duration_seconds is parse_duration_value with the
 * parts joined: "P1DT2H" gives 1 day and 7200 seconds, so 93600.
 */
#include "store/duration_value.h"

namespace mobrin {

std::optional<DurationValue> parse_duration_value(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || (s[0] != 'P' && s[0] != 'p')) return std::nullopt;
  s.remove_prefix(1);
  DurationValue d;
  bool in_time = false, any = false;
  while (!s.empty()) {
    if (s[0] == 'T' || s[0] == 't') {
      if (in_time) return std::nullopt;
      in_time = true;
      s.remove_prefix(1);
      continue;
    }
    std::int64_t n = 0;
    std::size_t i = 0;
    // Twelve digits are far past any length a calendar means; no overflow.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < 12) n = n * 10 + (s[i++] - '0');
    // A number is needed before a unit and a unit after a number, so "PH" and "P5" both fail.
    if (i == 0 || i >= s.size()) return std::nullopt;
    // Clearing this bit turns a lower-case letter into its capital. A thirteenth digit lands here
    // too and, matching no unit, is refused.
    const char unit = static_cast<char>(s[i] & ~0x20);
    if (unit == 'W' && !in_time) d.days += n * 7;
    else if (unit == 'D' && !in_time) d.days += n;
    else if (unit == 'H' && in_time) d.seconds += n * 3600;
    else if (unit == 'M' && in_time) d.seconds += n * 60;
    else if (unit == 'S' && in_time) d.seconds += n;
    else return std::nullopt;
    any = true;
    s.remove_prefix(i + 1);
  }
  if (!any) return std::nullopt;
  if (negative) d = {-d.days, -d.seconds};
  return d;
}

std::optional<std::int64_t> parse_duration_seconds(std::string_view text) {
  const auto d = parse_duration_value(text);
  if (!d) return std::nullopt;
  return d->days * 86400 + d->seconds;
}

std::string format_duration_value(const DurationValue& d) {
  const bool negative = d.days < 0 || d.seconds < 0;
  const std::int64_t days = negative ? -d.days : d.days;
  const std::int64_t secs = negative ? -d.seconds : d.seconds;
  std::string out = negative ? "-P" : "P";
  if (days != 0) out += std::to_string(days) + "D";
  // A zero length still needs a part, so it becomes "PT0S"; 5400 seconds give h 1, m 30 and s 0,
  // hence "PT1H30M".
  if (secs != 0 || days == 0) {
    out += 'T';
    const std::int64_t h = secs / 3600, m = secs / 60 % 60, s = secs % 60;
    if (h) out += std::to_string(h) + "H";
    if (m) out += std::to_string(m) + "M";
    if (s || (h == 0 && m == 0)) out += std::to_string(s) + "S";
  }
  return out;
}

}  // namespace mobrin
