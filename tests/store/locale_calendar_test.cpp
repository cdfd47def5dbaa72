// The locale's week, names and short dates as ICU gives them, and which
// locale the environment names.
#include "store/locale_calendar.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "support/locale_env.h"

using mobrin::Edate;
using mobrin::LocaleCalendar;
using testsupport::LocaleEnvironment;

namespace {

std::string mdy(const Edate& d) { return d.as_string(); }

}  // namespace

TEST(LocaleFromEnvironment, PosixOrderWithoutCodesetOrModifier) {
  struct Case {
    std::optional<std::string> lc_all, lc_time, lang;
    const char* expected;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8", "de_DE"},  // LC_ALL wins
      {std::nullopt, "fr_FR.UTF-8", "ja_JP.UTF-8", "fr_FR"},   // then LC_TIME
      {"", "", "ja_JP.UTF-8", "ja_JP"},                        // empty counts as unset
      {std::nullopt, std::nullopt, "de_DE.ISO-8859-15@euro", "de_DE"},
      {std::nullopt, std::nullopt, "en_GB", "en_GB"},
      {std::nullopt, std::nullopt, "C.UTF-8", "en_US"},
      {"POSIX", "de_DE.UTF-8", std::nullopt, "en_US"},  // LC_ALL=POSIX still rules
      {std::nullopt, std::nullopt, std::nullopt, "en_US"},
  };
  for (const Case& c : cases) {
    LocaleEnvironment env(c.lc_all, c.lc_time, c.lang);
    EXPECT_EQ(mobrin::locale_from_environment(), c.expected)
        << c.lc_all.value_or("-") << " " << c.lc_time.value_or("-") << " " << c.lang.value_or("-");
  }
}

TEST(LocaleCalendar, FirstWeekdayOfTheLocale) {
  struct Case {
    const char* locale;
    int first;  // Sunday 0
  };
  for (const Case c : {Case{"de_DE", 1}, Case{"fr_FR", 1}, Case{"en_GB", 1}, Case{"ar_EG", 6},
                       Case{"en_US", 0}, Case{"ja_JP", 0}})
    EXPECT_EQ(LocaleCalendar(c.locale).first_weekday(), c.first) << c.locale;
}

TEST(LocaleCalendar, GermanAndJapaneseNames) {
  const LocaleCalendar de("de_DE");
  EXPECT_EQ(de.month_title(2026, 12, false), "Dezember 2026");
  EXPECT_EQ(de.month_title(2026, 3, false), "März 2026");
  const std::array<std::string, 7> de_days = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  EXPECT_EQ(de.short_weekday_names(), de_days);

  const LocaleCalendar ja("ja_JP");
  EXPECT_EQ(ja.month_title(2026, 12, false), "2026年12月");
  const std::array<std::string, 7> ja_days = {"日", "月", "火", "水", "木", "金", "土"};
  EXPECT_EQ(ja.short_weekday_names(), ja_days);

  // A locale whose own calendar is not Gregorian still gets Gregorian years.
  EXPECT_NE(LocaleCalendar("th_TH").month_title(2026, 12, false).find("2026"), std::string::npos);
}

TEST(LocaleCalendar, ShortDatesReadAndRefused) {
  struct Case {
    const char* locale;
    const char* typed;
    const char* expected;  // mm/dd/yyyy, or nullptr when refused
  };
  const Case cases[] = {
      {"de_DE", "24.12.26", "12/24/2026"},
      {"de_DE", "24.12.2026", "12/24/2026"},
      {"de_DE", " 1.2.2026 ", "02/01/2026"},  // one digit, blanks around
      {"de_DE", "24.12.0050", "12/24/  50"},  // an early year written in full
      {"en_GB", "24/12/2026", "12/24/2026"},
      {"en_GB", "03/04/2026", "04/03/2026"},  // the locale's order, not month first
      {"en_US", "12/24/26", "12/24/2026"},
      {"ja_JP", "2026/12/24", "12/24/2026"},
      {"ar_EG", "24/12/2026", "12/24/2026"},  // typed without the direction marks
      {"de_DE", "29.02.2028", "02/29/2028"},
      {"de_DE", "31.12.9999", "12/31/9999"},
      {"de_DE", "29.02.2027", nullptr},  // no such day
      {"de_DE", "31.04.2026", nullptr},
      {"de_DE", "0.12.2026", nullptr},
      {"de_DE", "24.13.2026", nullptr},
      {"de_DE", "24.12.3", nullptr},  // a year of one or three digits is a slip
      {"de_DE", "24.12.026", nullptr},
      {"de_DE", "1.1.10000", nullptr},
      {"de_DE", "24.12.2026x", nullptr},  // something left over
      {"de_DE", "12/24/2026", nullptr},   // another form is not the locale's
      {"de_DE", "", nullptr},
  };
  for (const Case& c : cases) {
    const auto parsed = LocaleCalendar(c.locale).parse_date(c.typed);
    if (c.expected) {
      ASSERT_TRUE(parsed) << c.locale << " '" << c.typed << "': " << parsed.reason;
      EXPECT_EQ(mdy(*parsed.value), c.expected) << c.locale << " '" << c.typed << "'";
    } else {
      EXPECT_FALSE(parsed) << c.locale << " '" << c.typed << "' read as " << mdy(*parsed.value);
      EXPECT_FALSE(parsed.reason.empty());
    }
  }
}

TEST(LocaleCalendar, ShownDatesReadBackAsTheSameDay) {
  // Years in full, so that nothing shown falls into the two-digit window.
  const Edate dates[] = {{1, 1, 1},     {2, 3, 50},     {10, 10, 1582}, {2, 29, 2000},
                         {12, 24, 2026}, {7, 4, 1950},  {12, 31, 9999}};
  for (const char* locale : {"de_DE", "en_GB", "en_US", "ja_JP", "ar_EG", "fr_FR", "th_TH"}) {
    const LocaleCalendar calendar(locale);
    for (const Edate& d : dates) {
      const std::string shown = calendar.format_date(d);
      const auto back = calendar.parse_date(shown);
      ASSERT_TRUE(back) << locale << " " << mdy(d) << " shown as '" << shown << "': " << back.reason;
      EXPECT_EQ(*back.value, d) << locale << " shown as '" << shown << "'";
    }
  }
  EXPECT_EQ(LocaleCalendar("de_DE").format_date({12, 24, 2026}), "24.12.2026");
  EXPECT_EQ(LocaleCalendar("en_GB").format_date({3, 5, 50}), "05/03/0050");
  EXPECT_EQ(LocaleCalendar("de_DE").date_pattern(), "dd.MM.yyyy");
}
