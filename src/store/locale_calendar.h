#pragma once
// What a locale says about calendars, asked of ICU: the first day of its
// week, its month and weekday names, and its short date form written and
// read. Always the Gregorian calendar (proleptic, years 1 to 9999), whatever
// calendar the locale would pick, since the grid and the files use it.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "store/date_entry.h"
#include "store/edate.h"

namespace mobrin {

// The locale named by the environment in POSIX order: LC_ALL, else LC_TIME,
// else LANG, without a codeset or modifier ("de_DE.UTF-8@euro" is "de_DE").
// "C", "POSIX" or nothing set is "en_US".
std::string locale_from_environment();

class LocaleCalendar {
 public:
  // An unknown locale falls back to ICU's root data, never fails.
  explicit LocaleCalendar(const std::string& locale);
  ~LocaleCalendar();
  LocaleCalendar(const LocaleCalendar&) = delete;
  LocaleCalendar& operator=(const LocaleCalendar&) = delete;

  const std::string& locale() const { return locale_; }
  // The first day of the locale's week, Sunday 0 .. Saturday 6.
  int first_weekday() const { return first_weekday_; }
  // Short weekday names, Sunday first, UTF-8.
  const std::array<std::string, 7>& short_weekday_names() const { return weekday_names_; }
  // Short month names, January first, UTF-8 ("Jan", "Dez", "déc."); empty
  // when ICU has none.
  const std::array<std::string, 12>& short_month_names() const { return month_names_; }
  // "Dezember 2026", "2026年12月": month and year as the locale writes them
  // on their own; `abbreviated` with the short month name.
  std::string month_title(int year, int month, bool abbreviated) const;
  // The short date form with the year written in full ("dd.MM.yyyy"), so
  // that a shown date reads back as the same date.
  const std::string& date_pattern() const { return display_pattern_; }
  std::string format_date(const Edate& date) const;
  // The short date form, strictly: a two-digit year falls in the locale's
  // century window, a year of one or three digits is refused as a slip.
  Parsed<Edate> parse_date(std::string_view text) const;

 private:
  struct Icu;
  std::string locale_;
  int first_weekday_ = 0;
  std::array<std::string, 7> weekday_names_;
  std::array<std::string, 12> month_names_;
  std::string display_pattern_;
  int year_run_ = -1;  // which run of digits is the year in the short form, or -1
  std::unique_ptr<Icu> icu_;
};

}  // namespace mobrin
