// What a VTIMEZONE may hold before libical sees it: one table of
// observances, each usable or refused with the reason's opening words, and
// the day from which a zone's changes repeat every 400 years.
#include "store/vtimezone_check.h"

#include <gtest/gtest.h>

#include <string>

#include "ical/parse.h"
#include "store/civil_time.h"

namespace {

using mobrin::check_vtimezone;
using mobrin::VtimezoneCheck;

// A zone of STANDARD from `start` and one DAYLIGHT observance.
VtimezoneCheck check(const std::string& daylight) {
  const std::string text =
      "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Test\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
      "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
      "BEGIN:DAYLIGHT\r\n" + daylight + "END:DAYLIGHT\r\nEND:VTIMEZONE\r\nEND:VCALENDAR\r\n";
  return check_vtimezone(*ical::parse_calendar(text)->children("VTIMEZONE").at(0));
}

// A DAYLIGHT observance from 1970-03-29 02:00 with rule `rule`.
std::string rule(const std::string& rule, const std::string& start = "19700329T020000") {
  return "DTSTART:" + start + "\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nRRULE:" + rule + "\r\n";
}

std::string offsets(const std::string& from, const std::string& to) {
  return "DTSTART:19700329T020000\r\nTZOFFSETFROM:" + from + "\r\nTZOFFSETTO:" + to +
         "\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n";
}

struct Case {
  std::string daylight;
  const char* refused;  // the reason's opening words; "" when usable
};

TEST(VtimezoneCheck, RefusesWhatCouldMakeLibicalsExpansionEndlessOrHuge) {
  const Case cases[] = {
      // Rules of real zones.
      {rule("FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU"), ""},
      {rule("freq=yearly;interval=1;bymonth=3;byday=-1su;wkst=mo"), ""},
      {rule("FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20061029T060000Z"), ""},
      {rule("FREQ=YEARLY;BYMONTH=10;BYMONTHDAY=21,22,23,24,25,26,27;BYDAY=SU"), ""},  // Fiji
      {rule("FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=22"), ""},
      {rule("FREQ=YEARLY;BYMONTH=3;BYDAY=2SU;BYHOUR=2;BYMINUTE=0"), ""},
      {rule("FREQ=YEARLY"), ""},
      {rule("FREQ=YEARLY;COUNT=10"), ""},
      // Rare dates are dates: 29 February, a fifth Sunday of February, the
      // last day of a month.
      {rule("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29"), ""},
      {rule("FREQ=YEARLY;BYMONTH=2;BYDAY=5SU"), ""},
      {rule("FREQ=MONTHLY;BYMONTHDAY=-1;UNTIL=19801231"), ""},
      {rule("FREQ=YEARLY;INTERVAL=4;BYMONTH=2;BYMONTHDAY=29", "19720229T020000"), ""},
      {rule("FREQ=DAILY;UNTIL=19710101T000000Z"), ""},
      {rule("FREQ=WEEKLY;INTERVAL=2;BYDAY=SU;UNTIL=19800101"), ""},
      // Offsets: RFC 5545 3.3.14, hours to 23, minutes and seconds to 59.
      {offsets("+235959", "-2359"), ""},
      {offsets("-0000", "+0000"), ""},
      {offsets("+0100", "+9999"), "an offset beyond"},
      {offsets("-2500", "+0200"), "an offset beyond"},
      {offsets("+0100", "+2400"), "an offset beyond"},
      {offsets("+0100", "+0160"), "an offset beyond"},
      {offsets("+0100", "+010060"), "an offset beyond"},
      {offsets("+0100", "0200"), "an offset beyond"},
      {offsets("+0100", "+02"), "an offset beyond"},
      {offsets("+0100", "+02:00"), "an offset beyond"},
      // Finer than a day.
      {rule("FREQ=MINUTELY"), "a rule repeating more often than daily"},
      {rule("FREQ=SECONDLY;INTERVAL=1"), "a rule repeating more often than daily"},
      {rule("FREQ=HOURLY;UNTIL=19700330T000000"), "a rule repeating more often than daily"},
      // Never a date.
      {rule("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=31"), "a rule that can never fall on a date"},
      {rule("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30"), "a rule that can never fall on a date"},
      {rule("FREQ=YEARLY;BYMONTH=2,4,6,9,11;BYMONTHDAY=31,-31"), "a rule that can never fall on a date"},
      {rule("FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30"), "a rule that can never fall on a date"},
      {rule("FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30;UNTIL=19710101"), "a rule that can never fall on a date"},
      {rule("FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;BYMONTHDAY=1"), "a rule that can never fall on a date"},
      {rule("FREQ=YEARLY;BYMONTH=3;BYDAY=5SU;BYMONTHDAY=1,2,3,4,5,6,7"), "a rule that can never fall on a date"},
      // Every fourth year from 1970 is never a leap year; 31 February is
      // where a YEARLY;BYMONTH=2 from 31 January would fall.
      {rule("FREQ=YEARLY;INTERVAL=4;BYMONTH=2;BYMONTHDAY=29"), "a rule that can never fall on a date"},
      {rule("FREQ=YEARLY;BYMONTH=2", "19700131T020000"), "a rule that can never fall on a date"},
      // Too much work.
      {rule("FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;COUNT=10001"), "a rule with a COUNT over"},
      {rule("FREQ=YEARLY;INTERVAL=5000"), "a rule with an INTERVAL over"},
      {rule("FREQ=DAILY"), "rules that change the offset too often"},
      {rule("FREQ=WEEKLY;BYDAY=SU", "16010107T020000"), "rules that change the offset too often"},
      {rule("FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYDAY=SU"), "rules that change the offset too often"},
      {rule("FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29", "16010101T020000"), "rules that change the offset too often"},
      // Rules that cannot be read, or name parts no zone needs.
      {rule("FREQ=FORTNIGHTLY"), "a rule it cannot read"},
      {rule("BYMONTH=3;BYDAY=-1SU"), "a rule it cannot read"},
      {rule("FREQ=YEARLY;FREQ=DAILY"), "a rule it cannot read"},
      {rule("FREQ=YEARLY;COUNT=0"), "a rule it cannot read"},
      {rule("FREQ=YEARLY;COUNT=2;UNTIL=19800101"), "a rule it cannot read"},
      {rule("FREQ=YEARLY;BYMONTH=13"), "a rule it cannot read"},
      {rule("FREQ=YEARLY;BYMONTH=3;BYHOUR=1,2"), "a rule it cannot read"},
      {rule("FREQ=WEEKLY;BYDAY=1SU"), "a rule it cannot read"},
      {rule("FREQ=MONTHLY;BYDAY=6SU"), "a rule it cannot read"},
      {rule("FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;UNTIL=never"), "a rule it cannot read"},
      {rule("FREQ=MONTHLY;BYDAY=SU;BYSETPOS=-1"), "a rule part no time zone needs (BYSETPOS)"},
      {rule("FREQ=YEARLY;BYYEARDAY=100"), "a rule part no time zone needs (BYYEARDAY)"},
      // Days of a year named across the year: libical steps such a year at
      // a thousand times the work.
      {rule("FREQ=YEARLY;BYDAY=20MO"), "a yearly rule naming days without their month"},
      {rule("FREQ=YEARLY;BYMONTHDAY=13;BYDAY=FR"), "a yearly rule naming days without their month"},
      {rule("FREQ=YEARLY;RSCALE=HEBREW"), "a rule part no time zone needs (RSCALE)"},
      // An observance needs one start; libical passes over one without,
      // whatever its rule.
      {"TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nRRULE:FREQ=MINUTELY\r\n", ""},
      {"DTSTART:1970\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n", "an observance without one readable DTSTART"},
      {"DTSTART:19700329T020000\r\nDTSTART:00010101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n",
       "an observance without one readable DTSTART"},
  };
  for (const Case& c : cases) {
    const VtimezoneCheck r = check(c.daylight);
    if (*c.refused == 0) {
      EXPECT_TRUE(r.usable()) << c.daylight << r.refused;
    } else {
      EXPECT_EQ(r.refused.rfind(c.refused, 0), 0u) << c.daylight << "refused: " << r.refused;
      EXPECT_FALSE(r.repeats_from_day) << c.daylight;
    }
  }
}

// The check's own work is bounded too: the observances' RDATEs and starts
// count as changes, and rules that take long to check are refused.
TEST(VtimezoneCheck, ManyOnsetsOrRulesAreRefused) {
  std::string listed = "DTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nRDATE:19710328T020000";
  for (int i = 0; i < 10000; ++i) listed += ",19710328T020000";
  EXPECT_EQ(check(listed + "\r\n").refused, "more than 10000 changes of offset");
  const std::string onset = "DTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n";
  std::string observances = onset;
  for (int i = 0; i < 10000; ++i) observances += "END:DAYLIGHT\r\nBEGIN:DAYLIGHT\r\n" + onset;
  EXPECT_EQ(check(observances).refused, "more than 10000 changes of offset");
  std::string daily;
  for (int i = 0; i < 10; ++i)
    daily += "END:DAYLIGHT\r\nBEGIN:DAYLIGHT\r\n" + rule("FREQ=DAILY;UNTIL=19700401T000000Z");
  EXPECT_TRUE(check(rule("FREQ=DAILY;UNTIL=19700401T000000Z")).usable());
  EXPECT_EQ(check(rule("FREQ=DAILY;UNTIL=19700401T000000Z") + daily).refused, "more rules than can be checked");
}

TEST(VtimezoneCheck, CountsTheChangesLibicalWouldWorkOut) {
  // Two yearly rules from 1970 to 2582: about 613 onsets each.
  const VtimezoneCheck r = check(rule("FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU"));
  EXPECT_GE(r.changes, 2 * 612);
  EXPECT_LE(r.changes, 2 * 615);
  // One RDATE list of three onsets, and a rule of ten.
  const VtimezoneCheck listed = check(
      "DTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
      "RDATE:19710328T020000,19720326T020000\r\nRDATE;VALUE=PERIOD:19730325T020000/PT1H\r\n");
  EXPECT_GE(listed.changes, 613 + 4);
  EXPECT_LE(listed.changes, 615 + 4);
}

TEST(VtimezoneCheck, TellsFromWhenTheChangesRepeatEvery400Years) {
  const std::int64_t day_1970 = mobrin::days_from_civil(1970, 10, 25);
  // Both rules endless from 1970, the longest gap a year and some days.
  const VtimezoneCheck yearly = check(rule("FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU"));
  ASSERT_TRUE(yearly.repeats_from_day);
  EXPECT_GT(*yearly.repeats_from_day, day_1970);
  EXPECT_LT(*yearly.repeats_from_day, mobrin::days_from_civil(1972, 1, 1));
  // 29 February comes at most eight years apart (2096 to 2104).
  const VtimezoneCheck leap = check(rule("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29"));
  ASSERT_TRUE(leap.repeats_from_day);
  EXPECT_GE(*leap.repeats_from_day, day_1970 + 8 * 365);
  EXPECT_LT(*leap.repeats_from_day, mobrin::days_from_civil(1980, 1, 1));
  // Rules that ended: from the last end on.
  const VtimezoneCheck ended = check(rule("FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20061029T060000Z"));
  ASSERT_TRUE(ended.repeats_from_day);
  EXPECT_GT(*ended.repeats_from_day, mobrin::days_from_civil(2006, 10, 29));
  EXPECT_LT(*ended.repeats_from_day, mobrin::days_from_civil(2008, 1, 1));
  // A COUNT ends within as many of its longest gaps.
  const VtimezoneCheck counted = check(rule("FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;COUNT=5"));
  ASSERT_TRUE(counted.repeats_from_day);
  EXPECT_GT(*counted.repeats_from_day, mobrin::days_from_civil(1974, 3, 31));
  EXPECT_LT(*counted.repeats_from_day, mobrin::days_from_civil(1977, 1, 1));
  // Every third year does not divide 400; an onset that cannot be placed.
  EXPECT_FALSE(check(rule("FREQ=YEARLY;INTERVAL=3;BYMONTH=3;BYDAY=-1SU")).repeats_from_day);
  EXPECT_FALSE(check(rule("FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU") + "RDATE:someday\r\n").repeats_from_day);
  EXPECT_TRUE(check(rule("FREQ=YEARLY;INTERVAL=4;BYMONTH=3;BYDAY=-1SU")).repeats_from_day);
}

}  // namespace
