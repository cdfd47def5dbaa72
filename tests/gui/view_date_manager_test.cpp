// The viewed date: month layouts on the 42-cell grid, date texts accepted
// and refused, paging with its day clipping, and the ends of years 1-9999.
#include "gui/view_date_manager.h"

#include <gtest/gtest.h>

#include <ctime>

#include "ical/datetime.h"
#include "store/identifiers.h"
#include "support/gui_fixture.h"

using mobrin::DayLayout;
using mobrin::GRID_CELLS;
using mobrin::PageStep;
using mobrin::ViewDateManager;
using testsupport::stdout_lines;

namespace {

// Gives a manager already set to `text`. The output is captured because setdate prints the text it
// is given, which would otherwise mix with the test's own. The expectation is not fatal: with a
// text that setdate refuses, the test is marked failed but runs on with a manager still on its
// starting date.
ViewDateManager at(const char* text) {
  ViewDateManager m;
  stdout_lines([&] { EXPECT_TRUE(m.setdate(text)) << text; });
  return m;
}

// The numbers are written without padding, so a date set from "1/1/0001" reads back as "1/1/1".
std::string mdy(const ViewDateManager& m) {
  return std::to_string(m.month()) + "/" + std::to_string(m.day()) + "/" +
         std::to_string(m.year());
}

}  // namespace

TEST(ViewDateLayout, February2015AndMarch2025) {
  struct Case {
    int year, month, first_cell, days;
  };
  // February 2015 starts on a Sunday: two whole empty rows after day 28.
  // March 2025 starts on a Saturday and covers all six rows.
  for (const Case c : {Case{2015, 2, 0, 28}, Case{2025, 3, 6, 31}}) {
    const DayLayout cells = mobrin::month_layout(c.year, c.month);
    for (int i = 0; i < GRID_CELLS; ++i) {
      // A cell holds its day number, or 0 outside the month. For March 2025 the 1st is in cell 6,
      // so cell 36 gives 36 - 6 + 1 = 31 and cells 37 to 41 are 0.
      const int expected = (i >= c.first_cell && i < c.first_cell + c.days) ? i - c.first_cell + 1 : 0;
      EXPECT_EQ(cells[i], expected) << c.year << "-" << c.month << " cell " << i;
    }
  }
  // Indexes count from 0 and days from 1, so with the 1st in cell 0 index 27 is the 28th, and
  // index 28 is the first one past the end of February.
  ViewDateManager feb = at("2/10/2015");
  EXPECT_EQ(feb.day_to_index(1), 0);
  EXPECT_EQ(feb.index_to_day(27), 28);
  EXPECT_FALSE(feb.relday_is_in_month(28));
  // Here the month starts late in the first row, so the lower edge is tested as well: cell 5 is
  // the empty one just before the 1st.
  ViewDateManager mar = at("3/10/2025");
  EXPECT_EQ(mar.day_to_index(1), 6);
  EXPECT_EQ(mar.index_to_day(36), 31);
  EXPECT_FALSE(mar.relday_is_in_month(5));
  EXPECT_TRUE(mar.relday_is_in_month(6));
}

TEST(ViewDateLayout, EveryMonthOfYears1To9999) {
  // An independent weekday count: 1 January of year 1 was a Monday, and each
  // month moves the weekday of the 1st on by its length.
  int first_weekday = 1;
  for (int year = 1; year <= 9999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const DayLayout cells = mobrin::month_layout(year, month);
      const int days = ical::days_in_month(year, month);
      for (int i = 0; i < GRID_CELLS; ++i) {
        const int expected =
            (i >= first_weekday && i < first_weekday + days) ? i - first_weekday + 1 : 0;
        // A plain comparison instead of an expectation per cell, and a return at the first
        // mismatch: a mistake common to all months could otherwise report millions of cells, 42
        // for each of 119,988 months.
        if (cells[i] != expected) {
          ADD_FAILURE() << year << "-" << month << " cell " << i << ": " << cells[i]
                        << " != " << expected;
          return;
        }
      }
      // Weekdays count from Sunday as 0, the same as the grid's columns. January of year 1 starts
      // on 1, and (1 + 31) % 7 = 4 puts 1 February on a Thursday.
      first_weekday = (first_weekday + days) % 7;
    }
  }
  EXPECT_EQ(mobrin::weekday_of(9999, 12, 1), 3);  // a Wednesday
}

TEST(ViewDateSetdate, AcceptedTexts) {
  struct Case {
    const char* text;
    int month, day, year;
  };
  // Leading zeros are accepted, as are blanks before a number and between the day and its slash.
  // In "3/14/ 999" the blank fills the year up to four characters, and the year is read as 999.
  const Case cases[] = {
      {"2/29/2024", 2, 29, 2024},   {"03/14/2025", 3, 14, 2025}, {" 3/14/2025", 3, 14, 2025},
      {"3/14/ 999", 3, 14, 999},    {"1/1/0001", 1, 1, 1},       {"12/31/9999", 12, 31, 9999},
      {"007/ 4 /1999", 7, 4, 1999},
  };
  for (const Case& c : cases) {
    ViewDateManager m;
    std::vector<std::string> lines = stdout_lines([&] { EXPECT_TRUE(m.setdate(c.text)) << c.text; });
    EXPECT_EQ(mdy(m), std::to_string(c.month) + "/" + std::to_string(c.day) + "/" +
                          std::to_string(c.year))
        << c.text;
    // What is printed is the text exactly as it was given, blanks and zeros included, and not the
    // date read from it.
    EXPECT_EQ(lines, std::vector<std::string>{c.text});
    EXPECT_EQ(m.currdays(), mobrin::month_layout(c.year, c.month)) << c.text;
  }
}

TEST(ViewDateSetdate, RefusedTextsChangeNothing) {
  // Some of these differ from an accepted text by very little: a blank after the year is refused
  // although blanks before a number are not, and so is a year of two digits. The last literal is
  // in two pieces because the digits of "25" would otherwise be taken as part of the hex escape
  // before them.
  const char* const refused[] = {
      "2/29/2023", "13/1/2025", "3/14/25",  "3/14/2025 ", "3-14-2025", "3/14/2025/1",
      "1/1/0000",  "mm/dd/yyyy", "",        "3//2025",    "0/10/2025", "2/30/2024",
      "3/x4/2025", "3/14/20\xC3\xA9" "25",
  };
  for (const char* text : refused) {
    // Starting from a known date, different from those in the refused texts, makes even a partial
    // change of month, day or year show.
    ViewDateManager m = at("7/4/1999");
    const DayLayout before = m.currdays();
    std::vector<std::string> lines = stdout_lines([&] { EXPECT_FALSE(m.setdate(text)) << text; });
    EXPECT_EQ(mdy(m), "7/4/1999") << text;
    EXPECT_EQ(m.currdays(), before) << text;
    // This has to stop the test when it fails, since the second line is read next. That line must
    // hold both the kind of error and the name of the method.
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_NE(lines[1].find("ValueError("), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("setdate"), std::string::npos) << lines[1];
  }
}

TEST(ViewDatePaging, KeepsOrClipsTheDayFromThePreviousStep) {
  struct Case {
    const char* start;
    std::vector<PageStep> steps;
    std::vector<const char*> after;
  };
  // A clipped day is not remembered: 31 January goes to 28 February and then to 28 March, not back
  // to the 31st. In the same way 29 February 2024, a year on and a year back, ends on the 28th.
  const Case cases[] = {
      {"1/31/2025", {PageStep::NextMonth, PageStep::NextMonth}, {"2/28/2025", "3/28/2025"}},
      {"2/29/2024", {PageStep::NextYear, PageStep::PrevYear}, {"2/28/2025", "2/28/2024"}},
      {"3/31/2024", {PageStep::PrevMonth}, {"2/29/2024"}},
      {"12/15/2024", {PageStep::NextMonth, PageStep::PrevMonth}, {"1/15/2025", "12/15/2024"}},
      {"1/1/0001", {PageStep::NextMonth, PageStep::NextYear}, {"2/1/1", "2/1/2"}},
      {"12/31/9999", {PageStep::PrevMonth}, {"11/30/9999"}},
  };
  for (const Case& c : cases) {
    ViewDateManager m = at(c.start);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_TRUE(m.page(c.steps[i]));
      EXPECT_EQ(mdy(m), c.after[i]) << "from " << c.start << " step " << i;
      // The cells held after the step must agree with those worked out for the new month, or the
      // grid would show one month under the date of another.
      EXPECT_EQ(m.currdays(), m.get_pad_daynums());
    }
  }
}

TEST(ViewDatePaging, StepsPastTheYearRangeAreRefused) {
  struct Case {
    const char* start;
    PageStep step;
    const char* line;
  };
  const Case cases[] = {
      {"12/31/9999", PageStep::NextMonth, "Paging refused: beyond year 9999"},
      {"3/14/9999", PageStep::NextYear, "Paging refused: beyond year 9999"},
      {"1/1/0001", PageStep::PrevMonth, "Paging refused: before year 1"},
      {"11/30/0001", PageStep::PrevYear, "Paging refused: before year 1"},
  };
  // can_page and page must give the same answer. A refused step prints one line with the reason
  // and leaves both the date and the cells as they were.
  for (const Case& c : cases) {
    ViewDateManager m = at(c.start);
    const std::string before = mdy(m);
    const DayLayout cells = m.currdays();
    EXPECT_FALSE(m.can_page(c.step)) << c.start;
    std::vector<std::string> lines = stdout_lines([&] { EXPECT_FALSE(m.page(c.step)); });
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
    EXPECT_EQ(mdy(m), before);
    EXPECT_EQ(m.currdays(), cells);
  }
}

TEST(ViewDate, TodayAndDayChanges) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  ViewDateManager m;  // starts on today
  EXPECT_EQ(m.year(), local.tm_year + 1900);
  EXPECT_EQ(m.month(), local.tm_mon + 1);
  EXPECT_EQ(m.day(), local.tm_mday);

  m = at("5/20/2025");
  m.setday(3);
  EXPECT_EQ(mdy(m), "5/3/2025");
  // nav_neutral_day returns the current day and leaves the manager on the 1st, a day that exists
  // in every month. nav_restore_day then sets a day again, cut to the length of the month.
  EXPECT_EQ(m.nav_neutral_day(), 3);
  EXPECT_EQ(m.day(), 1);
  m.nav_restore_day(31);
  EXPECT_EQ(m.day(), 31);
  m = at("6/20/2025");
  m.nav_restore_day(31);  // June has no 31st: its last day
  EXPECT_EQ(m.day(), 30);
}

// Today is the store's clock, as for the dates written into new events: a
// replaced clock moves both.
TEST(ViewDate, TodayFollowsTheReplaceableClock) {
  // Months count from 0 here, so 11 is December, and -1 leaves it to mktime to find whether summer
  // time applies.
  std::tm noon{};
  noon.tm_year = 1999 - 1900;
  noon.tm_mon = 11;
  noon.tm_mday = 31;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const std::time_t fixed = std::mktime(&noon);
  const auto previous = mobrin::set_clock_source([fixed] { return fixed; });
  ViewDateManager m;
  // Moves off the 31st first, so that the final check depends on settoday and not just on the date
  // the manager was constructed with.
  m.setday(1);
  m.settoday();
  // The clock is shared by the whole process, so the previous one goes back as soon as the date
  // has been taken.
  mobrin::set_clock_source(previous);
  EXPECT_EQ(mdy(m), "12/31/1999");
}
