#include "gui/view_date_manager.h"

#include <chrono>
#include <string>
#include <vector>

#include "base/trace.h"
#include "base/utf8.h"
#include "ical/datetime.h"
#include "store/identifiers.h"

namespace mobrin {
namespace {

constexpr int MIN_YEAR = 1;
constexpr int MAX_YEAR = 9999;

// A refused date text: the reason goes into the second trace line.
struct DateTextError {
  std::string message;
};

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A decimal whole number with blanks around it ignored and an optional sign.
int parse_part(std::string_view part, const char* name) {
  std::size_t b = 0, e = part.size();
  while (b < e && is_blank(part[b])) ++b;
  while (e > b && is_blank(part[e - 1])) --e;
  std::string_view digits = part.substr(b, e - b);
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) throw DateTextError{std::string(name) + " part is not a number"};
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') throw DateTextError{std::string(name) + " part is not a number"};
    // Anything this large is no month, day or year; stop before overflow.
    if (value < 1000000) value = value * 10 + (c - '0');
  }
  return static_cast<int>(negative ? -value : value);
}

std::vector<std::string_view> split_slashes(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = s.find('/', start);
    if (slash == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, slash - start));
    start = slash + 1;
  }
}

}  // namespace

int weekday_of(int year, int month, int day) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                            std::chrono::day{static_cast<unsigned>(day)}};
  return static_cast<int>(std::chrono::weekday{sys_days{date}}.c_encoding());
}

DayLayout month_layout(int year, int month) {
  DayLayout cells{};
  const int first = weekday_of(year, month, 1);
  const int days = ical::days_in_month(year, month);
  for (int d = 1; d <= days; ++d) cells[first + d - 1] = d;
  return cells;
}

ViewDateManager::ViewDateManager() { settoday(); }

void ViewDateManager::set(int year, int month, int day) {
  year_ = year;
  month_ = month;
  day_ = day;
  currdays_ = month_layout(year, month);
}

void ViewDateManager::settoday() {
  // The store's clock, which tests and a frozen clock replace.
  const Edate today = local_today();
  set(today.year, today.month, today.day);
}

bool ViewDateManager::setdate(std::string_view datestr) {
  trace(datestr);
  try {
    std::vector<std::string_view> parts = split_slashes(datestr);
    if (parts.size() != 3)
      throw DateTextError{"expected month/day/year, got " + std::to_string(parts.size()) +
                          (parts.size() == 1 ? " part" : " parts")};
    if (utf8_length(parts[2]) != 4)
      throw DateTextError{"year part must be 4 characters, got " +
                          std::to_string(utf8_length(parts[2]))};
    const int month = parse_part(parts[0], "month");
    const int day = parse_part(parts[1], "day");
    const int year = parse_part(parts[2], "year");
    if (year < MIN_YEAR || year > MAX_YEAR || !ical::is_real_date(year, month, day))
      throw DateTextError{"no such date: month " + std::to_string(month) + ", day " +
                          std::to_string(day) + ", year " + std::to_string(year)};
    set(year, month, day);
    return true;
  } catch (const DateTextError& e) {
    trace(ErrorDetails{"ValueError", e.message}, "in ViewDateManager::setdate");
    return false;
  }
}

void ViewDateManager::setday(int daynum) { day_ = daynum; }

bool ViewDateManager::relday_is_in_month(int reldaynum) const {
  return index_to_day(reldaynum) != 0;
}

int ViewDateManager::index_to_day(int reldaynum) const {
  if (reldaynum < 0 || reldaynum >= GRID_CELLS) return 0;
  return currdays_[reldaynum];
}

int ViewDateManager::day_to_index(int truedaynum) const {
  for (int i = 0; i < GRID_CELLS; ++i)
    if (currdays_[i] == truedaynum) return i;
  return -1;
}

int ViewDateManager::nav_neutral_day() {
  const int prev = day_;
  day_ = 1;
  return prev;
}

void ViewDateManager::nav_restore_day(int prevday) {
  if (prevday != 0 && day_to_index(prevday) >= 0) {
    day_ = prevday;
    return;
  }
  for (int i = GRID_CELLS - 1; i >= 0; --i)
    if (currdays_[i] != 0) {
      day_ = currdays_[i];
      return;
    }
}

bool ViewDateManager::can_page(PageStep step) const {
  switch (step) {
    case PageStep::NextMonth: return !(year_ == MAX_YEAR && month_ == 12);
    case PageStep::PrevMonth: return !(year_ == MIN_YEAR && month_ == 1);
    case PageStep::NextYear: return year_ < MAX_YEAR;
    case PageStep::PrevYear: return year_ > MIN_YEAR;
  }
  return false;
}

bool ViewDateManager::page(PageStep step) {
  if (!can_page(step)) {
    trace(paging_refusal_text(step));
    return false;
  }
  const int prevday = nav_neutral_day();
  int year = year_, month = month_;
  switch (step) {
    case PageStep::NextMonth:
      if (month != 12) ++month;
      else month = 1, ++year;
      break;
    case PageStep::PrevMonth:
      if (month != 1) --month;
      else month = 12, --year;
      break;
    case PageStep::NextYear: ++year; break;
    case PageStep::PrevYear: --year; break;
  }
  set(year, month, 1);
  nav_restore_day(prevday);
  return true;
}

std::string paging_refusal_text(PageStep step) {
  const bool forward = step == PageStep::NextMonth || step == PageStep::NextYear;
  return forward ? "Paging refused: beyond year 9999" : "Paging refused: before year 1";
}

}  // namespace mobrin
