#pragma once
// A month window's viewed date and the month's layout on a grid of 6 weeks
// by 7 days, each week starting on the user's first weekday (Sunday unless
// the settings say otherwise). Plain state: nothing here touches a widget.
#include <array>
#include <string>
#include <string_view>
#include <tuple>

#include "store/date_entry.h"

namespace mobrin {

inline constexpr int MAXWEEKS = 6;
inline constexpr int GRID_CELLS = MAXWEEKS * 7;

// One day cell's true day number per cell index; 0 marks a cell outside the month.
using DayLayout = std::array<int, GRID_CELLS>;

// The four paging steps; each moves one month or one year from the viewed date.
enum class PageStep { NextMonth, PrevMonth, NextYear, PrevYear };

// The layout of a month in weeks starting on `first_weekday` (Sunday 0 ..
// Saturday 6): a zero for each day from the week's start to the 1st, the
// days, then zeros.
DayLayout month_layout(int year, int month, int first_weekday = 0);
// Weekday of a date of the proleptic Gregorian calendar, Sunday 0 .. Saturday 6.
int weekday_of(int year, int month, int day);

class ViewDateManager {
 public:
  // Starts on today's local date.
  ViewDateManager();

  void settoday();
  // Takes "month/day/year" (year part exactly 4 characters, blanks around
  // numbers ignored). False, with a trace line of the reason, leaves the date as it was.
  bool setdate(std::string_view datestr);
  // The same for a date the user typed: with `localnames` also the locale's
  // short form and yyyy-mm-dd.
  bool set_typed_date(std::string_view datestr);
  // Changes only the day; callers pass a day of the viewed month.
  void setday(int daynum);

  int month() const { return month_; }
  int day() const { return day_; }
  int year() const { return year_; }
  std::tuple<int, int, int> mdy() const { return {month_, day_, year_}; }
  const DayLayout& currdays() const { return currdays_; }

  bool relday_is_in_month(int reldaynum) const;
  static bool trueday_is_in_month(int truedaynum) { return truedaynum != 0; }
  // The day shown in a cell, 0 outside the month (and for an index off the grid).
  int index_to_day(int reldaynum) const;
  // The first cell showing `truedaynum`, or -1 when no cell does.
  int day_to_index(int truedaynum) const;
  DayLayout get_pad_daynums() const { return month_layout(year_, month_, first_weekday_); }
  // The weekday of the grid's first column, Sunday 0 .. Saturday 6.
  int first_weekday() const { return first_weekday_; }

  // Sets the day to 1 and returns the former day.
  int nav_neutral_day();
  // Keeps `prevday` when the month has it, else takes the month's last day.
  void nav_restore_day(int prevday);

  // False when the step would leave the years 1 to 9999.
  bool can_page(PageStep step) const;
  // Pages one step; a step out of range is refused (trace line, nothing changes).
  bool page(PageStep step);
  bool setnextmonth() { return page(PageStep::NextMonth); }
  bool setprevmonth() { return page(PageStep::PrevMonth); }
  bool setnextyear() { return page(PageStep::NextYear); }
  bool setprevyear() { return page(PageStep::PrevYear); }

 private:
  void set(int year, int month, int day);
  bool set_parsed(std::string_view datestr, const Parsed<Edate>& date);
  int year_ = 1, month_ = 1, day_ = 1;
  int first_weekday_ = 0;
  DayLayout currdays_{};
};

// The trace line for a refused paging step, e.g. "Paging refused: beyond year 9999".
std::string paging_refusal_text(PageStep step);

}  // namespace mobrin
