// DATE and DATE-TIME values: reading as written, real days only, formatting.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ical/datetime.h"

namespace {

// Each field is compared, and has_time tells a bare date from midnight: 20240115 and
// 16001231T000000Z both give 0:00:00, but only the second has a time. A trailing Z shifts nothing,
// so 23:30 UTC stays on the 15th in any time zone.
TEST(ParseDateOrDatetime, ReadsDatesAndTimesAsWritten) {
  struct Case {
    const char* raw;
    int y, mo, d;
    bool has_time;
    int h, mi, s;
  };
  const Case cases[] = {
      {"20240115", 2024, 1, 15, false, 0, 0, 0},
      {"20240115T233000Z", 2024, 1, 15, true, 23, 30, 0},  // UTC: the date as written
      {"20240115T233000", 2024, 1, 15, true, 23, 30, 0},
      {"00010101", 1, 1, 1, false, 0, 0, 0},
      {"99991231T235960", 9999, 12, 31, true, 23, 59, 60},  // a leap second
      {"20240229", 2024, 2, 29, false, 0, 0, 0},
      {"20000229", 2000, 2, 29, false, 0, 0, 0},
      {"16001231T000000Z", 1600, 12, 31, true, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto v = ical::parse_date_or_datetime(c.raw);
    // The value is dereferenced below, so an empty result must end the test here.
    ASSERT_TRUE(v.has_value()) << c.raw;
    EXPECT_EQ(v->year, c.y) << c.raw;
    EXPECT_EQ(v->month, c.mo) << c.raw;
    EXPECT_EQ(v->day, c.d) << c.raw;
    EXPECT_EQ(v->has_time, c.has_time) << c.raw;
    EXPECT_EQ(v->hour, c.h) << c.raw;
    EXPECT_EQ(v->minute, c.mi) << c.raw;
    EXPECT_EQ(v->second, c.s) << c.raw;
  }
}

// The cases sit just past each limit: second 61 where 60 is accepted, hour 24, day 32, month 13,
// year 0. 1900 and 2100 divide by 100 but not by 400, so neither has a 29 February. Lower-case t
// and z, signs and surrounding spaces are refused too.
TEST(ParseDateOrDatetime, RefusesWhatIsNoRealDateOrTime) {
  const char* bad[] = {
      "", "2024011", "202401150", "2024-01-15", "00000101", "20240001", "20241301",
      "20240100", "20240132", "20230229", "19000229", "21000229", "20240431",
      "20240115T", "20240115T2330", "20240115T240000", "20240115T236000", "20240115T235961",
      "20240115X233000", "20240115T233000+", "20240115T233000ZZ", "20240115t233000",
      "20240115T233000z", "2024011aT233000", "+2024011", " 20240115", "20240115 ",
      "20240115T23300Z",
  };
  for (const char* raw : bad) EXPECT_FALSE(ical::parse_date_or_datetime(raw).has_value()) << raw;
}

TEST(CalendarDays, DaysInMonthAndRealDates) {
  EXPECT_EQ(ical::days_in_month(2024, 2), 29);
  EXPECT_EQ(ical::days_in_month(2023, 2), 28);
  EXPECT_EQ(ical::days_in_month(1900, 2), 28);
  EXPECT_EQ(ical::days_in_month(2000, 2), 29);
  EXPECT_EQ(ical::days_in_month(2024, 4), 30);
  EXPECT_EQ(ical::days_in_month(2024, 12), 31);
  // A month outside 1 to 12 gives 0 days and does not throw.
  EXPECT_EQ(ical::days_in_month(2024, 0), 0);
  EXPECT_EQ(ical::days_in_month(2024, 13), 0);
  EXPECT_TRUE(ical::is_real_date(1, 1, 1));
  EXPECT_TRUE(ical::is_real_date(9999, 12, 31));
  // Years run from 1 to 9999, the range that four digits can hold without year 0.
  EXPECT_FALSE(ical::is_real_date(0, 12, 31));
  EXPECT_FALSE(ical::is_real_date(10000, 1, 1));
  EXPECT_FALSE(ical::is_real_date(2024, 2, 30));
  EXPECT_FALSE(ical::is_real_date(2024, 6, 0));
}

TEST(FormatDate, ZeroPadsAndReadsBack) {
  EXPECT_EQ(ical::format_date(2024, 1, 5), "20240105");
  // The year is padded to four digits, so year 7 becomes 0007 and the text keeps the eight digits
  // the parser asks for.
  EXPECT_EQ(ical::format_date(7, 3, 9), "00070309");
  EXPECT_EQ(ical::format_datetime(2024, 1, 5, 7, 8, 9), "20240105T070809");
  EXPECT_EQ(ical::format_datetime(999, 12, 31, 23, 59, 59), "09991231T235959");
  const auto v = ical::parse_date_or_datetime(ical::format_datetime(2024, 2, 29, 0, 0, 0));
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->day, 29);
}

// Formatting throws where the parser would refuse the result: year 10000 would need a fifth digit,
// and hour 24 is no time of day.
TEST(FormatDate, RefusesWhatCouldNotBeReadBack) {
  EXPECT_THROW(ical::format_date(2023, 2, 29), std::invalid_argument);
  EXPECT_THROW(ical::format_date(10000, 1, 1), std::invalid_argument);
  EXPECT_THROW(ical::format_date(0, 1, 1), std::invalid_argument);
  EXPECT_THROW(ical::format_datetime(2024, 1, 1, 24, 0, 0), std::invalid_argument);
  EXPECT_THROW(ical::format_datetime(2024, 1, 1, 0, -1, 0), std::invalid_argument);
  EXPECT_THROW(ical::format_datetime(2024, 13, 1, 0, 0, 0), std::invalid_argument);
}

// Only the last character counts, not whether the rest is a date: "Z" alone is UTC, while "Zulu"
// and a Z followed by a space are not. A lower-case z counts here although parse_date_or_datetime
// refuses it.
TEST(IsUtc, AZOfEitherCaseAtTheEndMarksUtc) {
  const struct {
    const char* raw;
    bool utc;
  } cases[] = {
      {"20240115T233000Z", true},  {"20240115T233000z", true}, {"20240115T233000", false},
      {"20240115", false},         {"", false},                {"Z", true},
      {"20240115T233000Z ", false}, {"Zulu", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ical::is_utc(c.raw), c.utc) << '"' << c.raw << '"';
}

}  // namespace
