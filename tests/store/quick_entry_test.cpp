// The quick-entry grammar, START [END] SUMMARY..., with today fixed on
// Tuesday 2026-12-15.
#include "store/quick_entry.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace mobrin;

namespace {

// Runs typed lines through parse_quick_entry and compares either the fields it gives or its exact
// error text. Today is passed in as an argument, so weekdays, "tomorrow" and bare times give the
// same dates whenever the tests run. Two tables hold the good and the refused lines; a last test
// uses the overload that takes words already split.
const Edate kToday(12, 15, 2026);  // a Tuesday

// Leaves the clock out for an all-day entry, so those cases don't check the hour and minute that
// the parser stored.
std::string shown(const WallTime& w, bool all_day) {
  char buf[40];
  if (all_day)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", w.date.year, w.date.month, w.date.day);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", w.date.year, w.date.month, w.date.day, w.hour,
                  w.minute);
  return buf;
}

// With no end given, a timed entry lasts one hour and an all-day one ends on its first day. A
// weekday means its next date, today included: from Tuesday the 15th, "tue" is the 15th, "wed" the
// 16th and "Monday" the 21st.
TEST(QuickEntry, ReadsStartEndAndSummary) {
  struct Case {
    const char* line;
    bool all_day;
    const char* start;
    const char* end;
    const char* summary;
  };
  const Case cases[] = {
      {"10:30 11:15 Dentist", false, "2026-12-15 10:30", "2026-12-15 11:15", "Dentist"},
      {"2026-12-20 2026-12-24 Trip", true, "2026-12-20", "2026-12-24", "Trip"},  // both days included
      {"tue 10:30 Dentist", false, "2026-12-15 10:30", "2026-12-15 11:30", "Dentist"},  // today counts
      {"wed Lunch", true, "2026-12-16", "2026-12-16", "Lunch"},
      {"Monday 9am Standup", false, "2026-12-21 09:00", "2026-12-21 10:00", "Standup"},
      {"SAT Market", true, "2026-12-19", "2026-12-19", "Market"},
      {"12/20/2026 Party at Bob's", true, "2026-12-20", "2026-12-20", "Party at Bob's"},
      {"12/20/2026 7pm 11pm Party", false, "2026-12-20 19:00", "2026-12-20 23:00", "Party"},
      {"12/20/2026 10:30 pm 12/21/2026 1:00 am Late show", false, "2026-12-20 22:30", "2026-12-21 01:00",
       "Late show"},
      {"23:30 Call", false, "2026-12-15 23:30", "2026-12-16 00:30", "Call"},  // one hour, past midnight
      {"22:00 12/16/2026 0:00 Until midnight", false, "2026-12-15 22:00", "2026-12-16 00:00", "Until midnight"},
      {"10:00 10:00 Reminder only", false, "2026-12-15 10:00", "2026-12-15 10:00", "Reminder only"},
      {"today Clean up", true, "2026-12-15", "2026-12-15", "Clean up"},
      {"tomorrow 8:00 9:00 Run", false, "2026-12-16 08:00", "2026-12-16 09:00", "Run"},
      {"2026-12-31 2027-01-02 New year", true, "2026-12-31", "2027-01-02", "New year"},
      // The summary keeps words that merely begin like a time or date.
      {"10:00 3-day workshop", false, "2026-12-15 10:00", "2026-12-15 11:00", "3-day workshop"},
      {"  9:00\t\t10:00   Tabs  and   spaces ", false, "2026-12-15 09:00", "2026-12-15 10:00",
       "Tabs and spaces"},
      {"wed 10 pushups", true, "2026-12-16", "2026-12-16", "10 pushups"},
  };
  for (const Case& c : cases) {
    const QuickEntry q = parse_quick_entry(std::string_view(c.line), kToday);
    // Stops the test here, since the next line dereferences the fields.
    ASSERT_TRUE(q.fields) << c.line << ": " << q.error;
    const EventFields& f = *q.fields;
    EXPECT_EQ(f.all_day, c.all_day) << c.line;
    EXPECT_EQ(shown(f.start, f.all_day), c.start) << c.line;
    EXPECT_EQ(shown(f.end, f.all_day), c.end) << c.line;
    EXPECT_EQ(f.summary, c.summary) << c.line;
    EXPECT_EQ(f.zone, "") << c.line;
    // What the parser accepts must also pass the store's own check of event fields.
    EXPECT_EQ(fields_error(f), std::nullopt) << c.line;
  }
}

// An end time without a date is taken on the start's day and not rolled over: "22:00 1:00" ends 21
// hours before it starts and is refused, although the default hour after 23:30 may cross midnight.
// In "10:30 11:15" both words are used up as times, which leaves no summary.
TEST(QuickEntry, NamesTheWrongWord) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"31/31/2026 Party", "not a date or time: 31/31/2026 (no such date: month 31, day 31, year 2026)"},
      {"Dentist tomorrow", "not a date or time: Dentist"},
      {"25:00 Dentist", "not a date or time: 25:00 (no such time: hour 25)"},
      {"tue 25:00 Dentist", "not a date or time: 25:00 (no such time: hour 25)"},
      {"2026-12-20 2026-13-01 Trip", "not a date or time: 2026-13-01 (no such date: month 13, day 1, year 2026)"},
      {"11:00 10:00 Backwards", "the end is before the start"},
      {"22:00 1:00 Night", "the end is before the start"},
      {"2026-12-24 2026-12-20 Trip", "the end is before the start"},
      {"10:30 11:15", "nothing to call the event"},
      {"tue", "nothing to call the event"},
      {"", "nothing entered: give a date, a time or a weekday, then what the event is"},
      {"   ", "nothing entered: give a date, a time or a weekday, then what the event is"},
      {"2026-12-20 10:00 Mixed", nullptr},  // (a good one: DATE TIME is a start)
      {"2026-12-20 2026-12-21 10:00 Mixed", "the start needs a time as the end has one"},
      {"10:00 2026-12-21 Mixed", "the end needs a time as the start has one"},
  };
  for (const Case& c : cases) {
    const QuickEntry q = parse_quick_entry(std::string_view(c.line), kToday);
    // A null error marks a line that must parse; it sits among the refused ones to show how close
    // they are to a good one.
    if (!c.error) {
      EXPECT_TRUE(q.fields) << c.line << ": " << q.error;
      continue;
    }
    EXPECT_FALSE(q.fields) << c.line;
    EXPECT_EQ(q.error, c.error) << c.line;
  }
}

// Blanks inside a word survive, such as the two in "Bob's  party", whereas the one-line overload
// reduces each run of blanks to a single one.
TEST(QuickEntry, WordsFromTheCommandLineKeepTheirInnerBlanks) {
  // A shell word may hold blanks; the summary joins the words with one.
  const QuickEntry q = parse_quick_entry(std::vector<std::string>{"12/20/2026", "Bob's  party", "(bring cake)"},
                                         kToday);
  ASSERT_TRUE(q.fields) << q.error;
  EXPECT_EQ(q.fields->summary, "Bob's  party (bring cake)");
  EXPECT_TRUE(q.fields->all_day);
}

}  // namespace
