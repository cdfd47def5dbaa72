/*
 * Turns typed dates and times into values, or into a reason for refusal the user can read.
 * parse_date_entry picks the slash or the dash form by the separator it finds; both split the
 * text, read three numbers and end in real_date, which checks them against the calendar.
 * parse_time_entry takes off an am or pm suffix, reads hour and minute, and converts to a 24-hour
 * time. Nothing here throws on bad input by design: each failure comes back as an empty value with
 * its reason.
 */
#include "store/date_entry.h"

#include <vector>

#include "base/ascii.h"
#include "base/utf8.h"
#include "ical/datetime.h"

namespace mobrin {
namespace {

constexpr int MIN_YEAR = 1;
constexpr int MAX_YEAR = 9999;

// T appears only in the return type, so callers have to name it, as in refused<Edate>(...).
template <class T>
Parsed<T> refused(std::string reason) {
  return {std::nullopt, std::move(reason)};
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal whole number with blanks around it ignored and an optional
// sign; nullopt when it is none.
std::optional<int> slash_part(std::string_view part) {
  std::size_t b = 0, e = part.size();
  while (b < e && is_blank(part[b])) ++b;
  while (e > b && is_blank(part[e - 1])) --e;
  std::string_view digits = part.substr(b, e - b);
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  long value = 0;
  for (char c : digits) {
    // The limit lets the value reach at most 9999999, which fits an int. Later digits are still
    // checked, so a letter after a long number is refused.
    if (!is_digit(c)) return std::nullopt;
    // Anything this large is no month, day or year; stop before overflow.
    if (value < 1000000) value = value * 10 + (c - '0');
  }
  return static_cast<int>(negative ? -value : value);
}

// Keeps empty parts: "1//2" gives "1", "" and "2", and an empty text gives one empty part. The
// number of parts is thus the number of separators plus one, which callers rely on to check the
// form.
std::vector<std::string_view> split_on(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Both date forms end here, so they share one year range and one message. February 30 is refused,
// not carried into March.
Parsed<Edate> real_date(int year, int month, int day) {
  if (year < MIN_YEAR || year > MAX_YEAR || !ical::is_real_date(year, month, day))
    return refused<Edate>("no such date: month " + std::to_string(month) + ", day " + std::to_string(day) +
                          ", year " + std::to_string(year));
  return {Edate(month, day, year), {}};
}

// The number `s` spells with `least` to `most` digits and nothing else.
std::optional<int> digits_only(std::string_view s, std::size_t least, std::size_t most) {
  // The length limit also keeps n small: callers allow four digits at most, so it cannot overflow.
  if (s.size() < least || s.size() > most) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

Parsed<Edate> parse_iso_date(std::string_view text) {
  const auto parts = split_on(text, '-');
  // The count is tested before indexing, since parts may hold fewer than three. Month and day may
  // have one digit, so "2026-1-5" is read, while "26-1-5" is refused for its year.
  const auto year = parts.size() == 3 ? digits_only(parts[0], 4, 4) : std::nullopt;
  const auto month = parts.size() == 3 ? digits_only(parts[1], 1, 2) : std::nullopt;
  const auto day = parts.size() == 3 ? digits_only(parts[2], 1, 2) : std::nullopt;
  if (!year || !month || !day) return refused<Edate>("expected year-month-day such as 2026-12-20");
  return real_date(*year, *month, *day);
}

}  // namespace

Parsed<Edate> parse_slash_date(std::string_view text) {
  const std::vector<std::string_view> parts = split_on(text, '/');
  if (parts.size() != 3)
    return refused<Edate>("expected month/day/year, got " + std::to_string(parts.size()) +
                          (parts.size() == 1 ? " part" : " parts"));
  // Refuses "12/20/26" instead of reading it as the year 26.
  if (utf8_length(parts[2]) != 4)
    return refused<Edate>("year part must be 4 characters, got " + std::to_string(utf8_length(parts[2])));
  const char* names[] = {"month", "day", "year"};
  int values[3];
  for (int i = 0; i < 3; ++i) {
    const auto v = slash_part(parts[static_cast<std::size_t>(i)]);
    if (!v) return refused<Edate>(std::string(names[i]) + " part is not a number");
    values[i] = *v;
  }
  // The parts were typed as month, day, year; real_date takes the year first.
  return real_date(values[2], values[0], values[1]);
}

Parsed<Edate> parse_date_entry(std::string_view text) {
  // The slash is tested first, so a text with both separators is judged as month/day/year.
  if (text.find('/') != std::string_view::npos) return parse_slash_date(text);
  if (text.find('-') != std::string_view::npos) return parse_iso_date(text);
  return refused<Edate>("expected month/day/year or year-month-day");
}

Parsed<TimeOfDay> parse_time_entry(std::string_view text) {
  const auto shape = [] { return refused<TimeOfDay>("expected a time such as 14:30, 2:30pm or 9am"); };
  std::string_view clock = text;
  int half = -1;  // 0 am, 1 pm, -1 a 24-hour time
  // Needs at least one character before the suffix, so a bare "am" keeps its letters and is
  // refused below for want of a colon.
  if (clock.size() > 2) {
    const std::string_view suffix = clock.substr(clock.size() - 2);
    if (iequals(suffix, "am")) half = 0;
    else if (iequals(suffix, "pm")) half = 1;
    if (half >= 0) clock.remove_suffix(2);
  }
  const std::size_t colon = clock.find(':');
  // A bare "9" could be morning or evening, so an hour alone is taken only with am or pm.
  if (colon == std::string_view::npos && half < 0) return shape();
  const auto hour = digits_only(clock.substr(0, colon), 1, 2);
  // Without a colon the minute is 0, as in "9am". With one it needs exactly two digits, so "9:5"
  // and "2:30 pm" (a blank after the 30) are refused.
  const auto minute = colon == std::string_view::npos ? std::optional<int>(0)
                                                      : digits_only(clock.substr(colon + 1), 2, 2);
  if (!hour || !minute) return shape();
  if (*minute > 59) return refused<TimeOfDay>("no such time: minute " + std::to_string(*minute));
  if (half < 0) {
    if (*hour > 23) return refused<TimeOfDay>("no such time: hour " + std::to_string(*hour));
    return {TimeOfDay{*hour, *minute}, {}};
  }
  if (*hour < 1 || *hour > 12)
    return refused<TimeOfDay>("no such time: hour " + std::to_string(*hour) + " with am or pm");
  // The remainder turns hour 12 into 0 before the half day is added: 12am gives 0, 12pm gives 12
  // and 2pm gives 14.
  return {TimeOfDay{*hour % 12 + 12 * half, *minute}, {}};
}

}  // namespace mobrin
