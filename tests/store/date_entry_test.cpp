// Dates and times as typed: the GoTo entry's m/d/yyyy rules, ISO dates,
// and 24- and 12-hour times, good and bad.
#include "store/date_entry.h"

#include <gtest/gtest.h>

using namespace mobrin;

namespace {

// A Parsed value tests true when it holds a result, and its reason is then empty. Slash dates are
// read month first, and both forms accept a month or day of one digit.
TEST(DateEntry, ReadsSlashAndIsoDates) {
  struct Case {
    const char* text;
    Edate date;
  };
  const Case cases[] = {
      {"12/20/2026", Edate(12, 20, 2026)}, {"1/2/2026", Edate(1, 2, 2026)},
      {"01/02/2026", Edate(1, 2, 2026)},   {" 3/ 7/2024", Edate(3, 7, 2024)},  // GoTo allows blanks
      {"2/29/2024", Edate(2, 29, 2024)},   {"12/31/9999", Edate(12, 31, 9999)},
      {"2026-12-20", Edate(12, 20, 2026)}, {"2026-1-5", Edate(1, 5, 2026)},
      {"0001-01-01", Edate(1, 1, 1)},      {"2024-02-29", Edate(2, 29, 2024)},
  };
  for (const Case& c : cases) {
    const Parsed<Edate> p = parse_date_entry(c.text);
    // Must stop here on failure, since the next line reads the value.
    ASSERT_TRUE(p) << c.text << ": " << p.reason;
    EXPECT_EQ(*p.value, c.date) << c.text;
    EXPECT_EQ(p.reason, "") << c.text;
  }
}

TEST(DateEntry, RefusesWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The separator picks the rules: text with slashes is judged as month/day/year, text with
  // hyphens as year-month-day, and text with neither gets the reason naming both. The shape is
  // checked before the date, so "12/20/26" fails on its year part and only well-formed text
  // reaches "no such date". Blanks are allowed before a month or day, but the one after "2025"
  // counts as a fifth character of the year.
  const Case cases[] = {
      {"31/31/2026", "no such date: month 31, day 31, year 2026"},
      {"2/29/2026", "no such date: month 2, day 29, year 2026"},
      {"4/31/2026", "no such date: month 4, day 31, year 2026"},
      {"0/10/2026", "no such date: month 0, day 10, year 2026"},
      {"1/1/0000", "no such date: month 1, day 1, year 0"},
      {"12/20", "expected month/day/year, got 2 parts"},
      {"12/20/26", "year part must be 4 characters, got 2"},
      {"3/14/2025 ", "year part must be 4 characters, got 5"},
      {"3/14/20\xC3\xA9" "25", "year part must be 4 characters, got 5"},  // characters, not bytes
      {"1/2/3/2026", "expected month/day/year, got 4 parts"},
      {"x/20/2026", "month part is not a number"},
      {"12//2026", "day part is not a number"},
      {"2026-02-30", "no such date: month 2, day 30, year 2026"},
      {"2026-13-01", "no such date: month 13, day 1, year 2026"},
      {"26-12-20", "expected year-month-day such as 2026-12-20"},
      {"2026-12-200", "expected year-month-day such as 2026-12-20"},
      {"2026-12", "expected year-month-day such as 2026-12-20"},
      {"2026-+1-01", "expected year-month-day such as 2026-12-20"},
      {"20261220", "expected month/day/year or year-month-day"},
      {"", "expected month/day/year or year-month-day"},
      {"Dentist", "expected month/day/year or year-month-day"},
  };
  for (const Case& c : cases) {
    const Parsed<Edate> p = parse_date_entry(c.text);
    EXPECT_FALSE(p) << c.text;
    EXPECT_EQ(p.reason, c.reason) << c.text;
  }
}

// Unlike parse_date_entry, parse_slash_date does not turn to the ISO form: "2026-12-20" has no
// slash and so counts as one part.
TEST(DateEntry, SlashDatesAloneForTheGoToEntry) {
  EXPECT_TRUE(parse_slash_date("12/20/2026"));
  EXPECT_EQ(parse_slash_date("2026-12-20").reason, "expected month/day/year, got 1 part");
  // Four characters, not four digits: "+999" is a year part GoTo reads.
  EXPECT_EQ(parse_slash_date("1/1/+999").value, Edate(1, 1, 999));
}

TEST(TimeEntry, Reads24And12HourTimes) {
  struct Case {
    const char* text;
    int hour, minute;
  };
  // With am or pm, hour 12 is the start of its half day: 12am is 0 and 12pm stays 12. Other pm
  // hours gain 12, so 10:30pm is 22:30. The suffix is read in any mix of case, and minutes may be
  // left out only when it is there.
  const Case cases[] = {
      {"10:30", 10, 30}, {"0:00", 0, 0},    {"00:00", 0, 0},    {"9:05", 9, 5},     {"23:59", 23, 59},
      {"10am", 10, 0},   {"10AM", 10, 0},   {"10:30pm", 22, 30}, {"12am", 0, 0},    {"12pm", 12, 0},
      {"12:15am", 0, 15}, {"1pm", 13, 0},   {"11:59Pm", 23, 59},
  };
  for (const Case& c : cases) {
    const Parsed<TimeOfDay> p = parse_time_entry(c.text);
    ASSERT_TRUE(p) << c.text << ": " << p.reason;
    EXPECT_EQ(*p.value, (TimeOfDay{c.hour, c.minute})) << c.text;
  }
}

TEST(TimeEntry, RefusesWithAReason) {
  // Shared by the cases whose text does not have the form of a time at all; those with a good form
  // but a number out of range name that number instead.
  const std::string shape = "expected a time such as 14:30, 2:30pm or 9am";
  struct Case {
    const char* text;
    std::string reason;
  };
  // The range of the hour depends on the suffix: 0 to 23 without one, 1 to 12 with am or pm. So
  // "0:00" is a time, but "0am" is not, and "13pm" is refused although 13 alone would be a valid
  // hour.
  const Case cases[] = {
      {"24:00", "no such time: hour 24"},
      {"25:10", "no such time: hour 25"},
      {"10:60", "no such time: minute 60"},
      {"13pm", "no such time: hour 13 with am or pm"},
      {"0am", "no such time: hour 0 with am or pm"},
      {"10", shape},       // a bare number is no time
      {"10:3", shape},     // minutes have two digits
      {"10:300", shape},
      {"100:00", shape},
      {":30", shape},
      {"10:30 pm", shape},  // one word: quick entry joins "pm" itself
      {"am", shape},
      {"-1:00", shape},
      {"", shape},
  };
  // The reason is compared in full, so a change to its wording in the parser needs the same change
  // here.
  for (const Case& c : cases) {
    const Parsed<TimeOfDay> p = parse_time_entry(c.text);
    EXPECT_FALSE(p) << c.text;
    EXPECT_EQ(p.reason, c.reason) << c.text;
  }
}

}  // namespace
