#include "store/locale_calendar.h"

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "ical/datetime.h"

namespace mobrin {
namespace {

constexpr int MIN_YEAR = 1;
constexpr int MAX_YEAR = 9999;

std::string utf8_of(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// A pure Gregorian calendar on UTC: no Julian years before 1582, no
// daylight-saving gap that could swallow a day's midnight.
std::unique_ptr<icu::GregorianCalendar> gregorian(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  auto cal = std::make_unique<icu::GregorianCalendar>(*icu::TimeZone::getGMT(), locale, status);
  if (U_FAILURE(status)) return nullptr;
  cal->setGregorianChange(-std::numeric_limits<double>::max(), status);
  return cal;
}

// `pattern` with every run of the letter `field` outside quotes made
// `count` letters long; a month written in words (three letters or more)
// stays as it is.
std::string with_width(const std::string& pattern, char field, std::size_t count) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      quoted = !quoted;
      out += c;
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    const bool numeric = field != 'M' || run <= 2;
    out.append(!quoted && c == field && numeric ? count : run, c);
    i += run;
  }
  return out;
}

// The marks that steer right-to-left text (LRM, RLM, ALM): shown dates
// carry them, typed ones rarely do.
std::string without_direction_marks(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s.substr(i, 3) == "\u200e" || s.substr(i, 3) == "\u200f") i += 3;
    else if (s.substr(i, 2) == "\u061c") i += 2;
    else out += s[i++];
  }
  return out;
}

// Which of the numeric day, month and year fields of `pattern` is the
// year, counted in their order; -1 when the month is written in words or
// a field is missing, so that digit runs cannot be matched to fields.
int year_field_index(const std::string& pattern) {
  std::vector<char> order;
  bool quoted = false;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      quoted = !quoted;
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    if (!quoted && (c == 'd' || c == 'M' || c == 'L' || c == 'y')) {
      if ((c == 'M' || c == 'L') && run >= 3) return -1;
      order.push_back(c);
    }
    i += run;
  }
  if (order.size() != 3) return -1;
  for (int k = 0; k < 3; ++k)
    if (order[static_cast<std::size_t>(k)] == 'y') return k;
  return -1;
}

std::vector<std::size_t> ascii_digit_runs(std::string_view text) {
  std::vector<std::size_t> runs;
  std::size_t run = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++run;
    } else if (run) {
      runs.push_back(run);
      run = 0;
    }
  }
  if (run) runs.push_back(run);
  return runs;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "de_DE.UTF-8@euro" as "de_DE"; empty, "C" and "POSIX" as "en_US".
std::string locale_id(std::string name) {
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return "en_US";
  return name;
}

}  // namespace

std::string locale_from_environment() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return locale_id(value);
  }
  return locale_id("");
}

struct LocaleCalendar::Icu {
  std::unique_ptr<icu::GregorianCalendar> calendar;  // for turning dates into instants and back
  std::unique_ptr<icu::SimpleDateFormat> display;     // the short form, year in full
  std::unique_ptr<icu::SimpleDateFormat> parse;       // the short form, any year length
  std::unique_ptr<icu::SimpleDateFormat> title, short_title;

  std::unique_ptr<icu::SimpleDateFormat> format(const icu::UnicodeString& pattern, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto f = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    if (auto cal = gregorian(locale)) f->adoptCalendar(cal.release());
    f->setLenient(false);
    return f;
  }

  // Noon of `date` as ICU's instant, or nullopt when ICU fails.
  std::optional<UDate> instant(int year, int month, int day) const {
    UErrorCode status = U_ZERO_ERROR;
    calendar->clear();
    calendar->set(year, month - 1, day, 12, 0, 0);
    const UDate t = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return t;
  }
};

LocaleCalendar::LocaleCalendar(const std::string& locale) : locale_(locale), icu_(std::make_unique<Icu>()) {
  const icu::Locale base(locale.c_str());
  icu::Locale gregorian_locale = base;
  UErrorCode status = U_ZERO_ERROR;
  gregorian_locale.setKeywordValue("calendar", "gregorian", status);
  if (U_FAILURE(status)) gregorian_locale = base;

  status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(base, status));
  if (U_SUCCESS(status) && cal) {
    const UCalendarDaysOfWeek first = cal->getFirstDayOfWeek(status);
    if (U_SUCCESS(status)) first_weekday_ = static_cast<int>(first) - static_cast<int>(UCAL_SUNDAY);
  }

  status = U_ZERO_ERROR;
  const icu::DateFormatSymbols symbols(gregorian_locale, status);
  if (U_SUCCESS(status)) {
    int32_t count = 0;
    const icu::UnicodeString* days =
        symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::ABBREVIATED);
    // ICU counts from 1 (UCAL_SUNDAY); slot 0 is empty.
    for (int i = 0; i < 7 && i + 1 < count; ++i) weekday_names_[static_cast<std::size_t>(i)] = utf8_of(days[i + 1]);
    const icu::UnicodeString* months =
        symbols.getMonths(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::ABBREVIATED);
    for (int i = 0; i < 12 && i < count; ++i) month_names_[static_cast<std::size_t>(i)] = utf8_of(months[i]);
  }

  icu_->calendar = gregorian(gregorian_locale);

  status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(gregorian_locale, status));
  if (U_SUCCESS(status) && generator) {
    icu_->title = icu_->format(generator->getBestPattern("yMMMM", status), gregorian_locale);
    icu_->short_title = icu_->format(generator->getBestPattern("yMMM", status), gregorian_locale);
  }

  std::unique_ptr<icu::DateFormat> short_date(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, gregorian_locale));
  if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(short_date.get())) {
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    const std::string short_pattern = utf8_of(pattern);
    display_pattern_ = with_width(short_pattern, 'y', 4);
    // Reading takes a day or month of one digit or two and a year of any
    // length (two digits fall in the locale's century window).
    const std::string parse_pattern = with_width(
        with_width(with_width(without_direction_marks(short_pattern), 'y', 1), 'd', 1), 'M', 1);
    year_run_ = year_field_index(parse_pattern);
    icu_->display = icu_->format(icu::UnicodeString::fromUTF8(display_pattern_), gregorian_locale);
    icu_->parse = icu_->format(icu::UnicodeString::fromUTF8(parse_pattern), gregorian_locale);
  }
}

LocaleCalendar::~LocaleCalendar() = default;

std::string LocaleCalendar::month_title(int year, int month, bool abbreviated) const {
  const icu::SimpleDateFormat* f = abbreviated ? icu_->short_title.get() : icu_->title.get();
  const auto t = icu_->calendar ? icu_->instant(year, month, 1) : std::nullopt;
  if (!f || !t) return std::to_string(month) + "/" + std::to_string(year);
  icu::UnicodeString out;
  f->format(*t, out);
  return utf8_of(out);
}

std::string LocaleCalendar::format_date(const Edate& date) const {
  const auto t = icu_->calendar ? icu_->instant(date.year, date.month, date.day) : std::nullopt;
  if (!icu_->display || !t) return date.as_string();
  icu::UnicodeString out;
  icu_->display->format(*t, out);
  return utf8_of(out);
}

Parsed<Edate> LocaleCalendar::parse_date(std::string_view text) const {
  const auto refused = [this] {
    return Parsed<Edate>{std::nullopt, "expected a date such as " + display_pattern_};
  };
  if (!icu_->parse || !icu_->calendar) return refused();
  const std::string plain = without_direction_marks(trimmed(text));
  const std::string_view t = plain;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(t.data(), static_cast<int32_t>(t.size())));
  icu::ParsePosition pos(0);
  const UDate when = icu_->parse->parse(u, pos);
  if (pos.getErrorIndex() >= 0 || pos.getIndex() != u.length()) return refused();
  // The year as typed: two digits or all four, not a slip of one or three.
  if (year_run_ >= 0) {
    const auto runs = ascii_digit_runs(t);
    if (runs.size() == 3) {
      const std::size_t year_digits = runs[static_cast<std::size_t>(year_run_)];
      if (year_digits != 2 && year_digits != 4)
        return {std::nullopt, "year must have 2 or 4 digits, got " + std::to_string(year_digits)};
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  icu_->calendar->setTime(when, status);
  const int era = icu_->calendar->get(UCAL_ERA, status);
  const int year = icu_->calendar->get(UCAL_YEAR, status);
  const int month = icu_->calendar->get(UCAL_MONTH, status) + 1;
  const int day = icu_->calendar->get(UCAL_DATE, status);
  if (U_FAILURE(status)) return refused();
  if (era != icu::GregorianCalendar::AD || year < MIN_YEAR || year > MAX_YEAR || !ical::is_real_date(year, month, day))
    return {std::nullopt, "no such date: " + utf8_of(u)};
  return {Edate(month, day, year), {}};
}

}  // namespace mobrin
