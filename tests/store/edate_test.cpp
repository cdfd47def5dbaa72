/*
 * Pins down Edate as a value and as a table key: its order, equality and hash, its text form, and
 * its conversions to and from the calendar library's date type. An Edate may hold a day that does
 * not exist and still serve as a key; only the conversion to a real date refuses it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "store/edate.h"

using mobrin::Edate;

TEST(Edate, OrdersYearFirstThenMonthThenDay) {
  struct Case {
    Edate a, b;
  } cases[] = {
      {{12, 31, 2023}, {1, 1, 2024}},  // month-first triples would sort these the other way
      {{1, 31, 2024}, {2, 1, 2024}},
      {{3, 4, 2024}, {3, 5, 2024}},
      {{9, 30, 999}, {1, 1, 1000}},
  };
  // Both directions are tested, so an order that calls two different dates equal fails too. The
  // pair around year 1000 shows that years compare as numbers: as text, "999" would sort after
  // "1000".
  for (const auto& c : cases) {
    EXPECT_TRUE(c.a < c.b) << c.a.as_string() << " < " << c.b.as_string();
    EXPECT_FALSE(c.b < c.a) << c.b.as_string();
    EXPECT_FALSE(c.a == c.b);
  }
  std::vector<Edate> dates = {{1, 1, 2024}, {12, 31, 2023}, {2, 29, 2024}, {1, 2, 2024}};
  std::sort(dates.begin(), dates.end());
  EXPECT_EQ(dates, (std::vector<Edate>{{12, 31, 2023}, {1, 1, 2024}, {1, 2, 2024}, {2, 29, 2024}}));
}

TEST(Edate, EqualDatesBuiltApartFindTheSameKey) {
  std::unordered_map<Edate, int, mobrin::EdateHash> table;
  table[Edate(3, 7, 2024)] = 1;
  // Filled field by field instead of through the constructor, to show that hash and equality
  // depend on the values alone.
  Edate same;
  same.month = 3;
  same.day = 7;
  same.year = 2024;
  ASSERT_EQ(table.count(same), 1u);
  EXPECT_EQ(mobrin::EdateHash{}(same), mobrin::EdateHash{}(Edate(3, 7, 2024)));
  EXPECT_EQ(table.count(Edate(7, 3, 2024)), 0u);
  // Different dates that a careless hash could mix up stay apart.
  table[Edate(1, 1, 2025)] = 2;
  table[Edate(12, 31, 2024)] = 3;
  EXPECT_EQ(table.size(), 3u);
}

TEST(Edate, AsStringPadsMonthAndDayAndRightAlignsTheYear) {
  EXPECT_EQ(Edate(1, 5, 2024).as_string(), "01/05/2024");
  EXPECT_EQ(Edate(3, 7, 2024).as_string(), "03/07/2024");
  // The year is padded to four places with spaces, not zeros, and a five-digit year is not cut.
  EXPECT_EQ(Edate(12, 31, 999).as_string(), "12/31/ 999");
  EXPECT_EQ(Edate(10, 10, 10000).as_string(), "10/10/10000");
  EXPECT_EQ(Edate(3, 7, 2024).as_tuple(), std::make_tuple(3, 7, 2024));
}

// The table covers the leap rules (2000 is a leap year, 1900 is not), zero and too large months
// and days, and the accepted years, 1 to 9999 at the ends tried here.
TEST(Edate, ToDatetimeDateRefusesDaysThatDoNotExist) {
  struct Case {
    Edate d;
    bool real;
  } cases[] = {
      {{2, 29, 2024}, true}, {{2, 29, 2023}, false}, {{2, 30, 2024}, false},
      {{2, 29, 2000}, true}, {{2, 29, 1900}, false}, {{4, 31, 2024}, false},
      {{13, 1, 2024}, false}, {{0, 1, 2024}, false}, {{1, 0, 2024}, false},
      {{12, 31, 9999}, true}, {{1, 1, 1}, true},     {{1, 1, 0}, false},
  };
  for (const auto& c : cases) {
    if (c.real) {
      auto v = c.d.to_datetime_date();
      EXPECT_EQ(std::make_tuple(v.month, v.day, v.year), c.d.as_tuple()) << c.d.as_string();
      EXPECT_FALSE(v.has_time);
    } else {
      EXPECT_THROW(c.d.to_datetime_date(), std::invalid_argument) << c.d.as_string();
    }
  }
  // An impossible date still works as a key.
  std::unordered_map<Edate, int, mobrin::EdateHash> table{{Edate(2, 30, 2024), 1}};
  EXPECT_EQ(table.at(Edate(2, 30, 2024)), 1);
}

// The value is late in the evening, 23:30, so any shift to another zone could move it to the next
// day; the date must stay the 15th.
TEST(Edate, FromDatetimeTakesTheDateAsWritten) {
  ical::DateTimeValue v;
  v.year = 2024;
  v.month = 1;
  v.day = 15;
  v.has_time = true;
  v.hour = 23;
  v.minute = 30;
  EXPECT_EQ(Edate::from_datetime(v), Edate(1, 15, 2024));
}
