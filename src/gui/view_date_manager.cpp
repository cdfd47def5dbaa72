/*
 * Lays a month out on a grid of 42 day cells and moves a viewed date from month to month. Year and
 * month change only through set(), which rebuilds the cached grid currdays_ from them, so the
 * lookups between cell and day never compute a date. Typed dates reach it through set_parsed() and
 * paging through page(), which also carries the day over; setday() and the two nav functions touch
 * day_ alone.
 */
#include "gui/view_date_manager.h"

#include <chrono>
#include <string>
#include <vector>

#include "base/trace.h"
#include "ical/datetime.h"
#include "store/date_entry.h"
#include "store/identifiers.h"
#include "store/locale_settings.h"

namespace mobrin {
namespace {

constexpr int MIN_YEAR = 1;
constexpr int MAX_YEAR = 9999;

}  // namespace

int weekday_of(int year, int month, int day) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                            std::chrono::day{static_cast<unsigned>(day)}};
  return static_cast<int>(std::chrono::weekday{sys_days{date}}.c_encoding());
}

DayLayout month_layout(int year, int month, int first_weekday) {
  DayLayout cells{};
  // Adding 7 keeps the remainder from going negative: a 1st on Sunday (0) in weeks starting Monday
  // (1) gives 6 blank cells, not -1.
  const int first = (weekday_of(year, month, 1) - first_weekday + 7) % 7;
  const int days = ical::days_in_month(year, month);
  // The last index written is at most 6 + 31 - 1 = 36, so a month fits the 42 cells as long as
  // first_weekday is 0 to 6.
  for (int d = 1; d <= days; ++d) cells[first + d - 1] = d;
  return cells;
}

ViewDateManager::ViewDateManager() { settoday(); }

void ViewDateManager::set(int year, int month, int day) {
  year_ = year;
  month_ = month;
  day_ = day;
  // Read at every move, so that each window and each page follow the setting.
  first_weekday_ = week_start();
  currdays_ = month_layout(year, month, first_weekday_);
}

void ViewDateManager::settoday() {
  // The store's clock, which tests and a frozen clock replace.
  const Edate today = local_today();
  set(today.year, today.month, today.day);
}

bool ViewDateManager::setdate(std::string_view datestr) {
  // The rules are the store's, shared with every other date entry.
  return set_parsed(datestr, parse_slash_date(datestr));
}

bool ViewDateManager::set_typed_date(std::string_view datestr) {
  return set_parsed(datestr, parse_typed_date(datestr, parse_slash_date));
}

bool ViewDateManager::set_parsed(std::string_view datestr, const Parsed<Edate>& date) {
  trace(datestr);
  if (!date) {
    trace(ErrorDetails{"ValueError", date.reason}, "in ViewDateManager::setdate");
    return false;
  }
  set(date.value->year, date.value->month, date.value->day);
  return true;
}

void ViewDateManager::setday(int daynum) { day_ = daynum; }

bool ViewDateManager::relday_is_in_month(int reldaynum) const {
  return index_to_day(reldaynum) != 0;
}

int ViewDateManager::index_to_day(int reldaynum) const {
  if (reldaynum < 0 || reldaynum >= GRID_CELLS) return 0;
  return currdays_[reldaynum];
}

// Asking for day 0 finds the first blank cell, not -1, which is why nav_restore_day() tests for 0
// itself.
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

// Months stop only at the two outer ends, years a whole year earlier: from March 9999 the next
// month is allowed, the next year refused.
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
  // The day must be saved before set() overwrites it with 1, and restored after, since
  // nav_restore_day() searches the new grid: 31 March 2024 paged back a month becomes 29 February.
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
