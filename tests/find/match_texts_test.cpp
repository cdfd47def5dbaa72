// The texts of the matches list: newest-first order with the calendar
// tie-break, list lines and go-to texts (years below 1000 included), the
// header and the no-match message.
#include <gtest/gtest.h>

#include <vector>

#include "find/match_texts.h"
#include "gui/view_date_manager.h"

using namespace mobrin;

namespace {

// Dates must compare as numbers: as text, 812 would come before 2025 and March before December in
// a descending order. The four entries of 5 March 2024 exercise the tie-break, which runs
// descending by character code, so work.ics leads, the equal b.ics pair stays, and Work.ics ends
// the group.
TEST(MatchTexts, NewestFirstThenCalendarDescending) {
  std::vector<FindMatch> matches = {
      {2024, 3, 5, "b.ics"},  {2025, 1, 1, "a.ics"},  {2024, 3, 5, "work.ics"},
      {2024, 12, 1, "a.ics"}, {2024, 3, 5, "b.ics"},  {812, 7, 4, "z.ics"},
      {2024, 3, 6, "a.ics"},  {2024, 3, 5, "Work.ics"},
  };
  sort_newest_first(matches);
  const std::vector<FindMatch> expect = {
      {2025, 1, 1, "a.ics"},    {2024, 12, 1, "a.ics"}, {2024, 3, 6, "a.ics"},
      {2024, 3, 5, "work.ics"}, {2024, 3, 5, "b.ics"},  {2024, 3, 5, "b.ics"},
      {2024, 3, 5, "Work.ics"},  // capitals sort before small letters
      {812, 7, 4, "z.ics"},
  };
  EXPECT_EQ(matches, expect);
}

// The year is padded with blanks to four places in both texts, while month and day get leading
// zeros only in the list line. Year 5, month 10, day 2 gives "   5-Oct-02" and "10/2/   5".
TEST(MatchTexts, ListLinesAndGoToTexts) {
  struct Case {
    FindMatch match;
    const char* line;
    const char* gototext;
  } cases[] = {
      {{2025, 3, 7, "work.ics"}, "2025-Mar-07 (work.ics)", "3/7/2025"},
      {{1999, 12, 31, "a b.ics"}, "1999-Dec-31 (a b.ics)", "12/31/1999"},
      {{812, 1, 15, "old.ics"}, " 812-Jan-15 (old.ics)", "1/15/ 812"},
      {{5, 10, 2, "x.ics"}, "   5-Oct-02 (x.ics)", "10/2/   5"},
      {{2024, 2, 29, "été.ics"}, "2024-Feb-29 (été.ics)", "2/29/2024"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(match_list_line(c.match), c.line);
    EXPECT_EQ(match_goto_text(c.match), c.gototext);
  }
}

// Runs of white space in a summary become one blank and the ends are trimmed, so "  two\n lines\t"
// is listed as "two lines". An empty summary leaves just two blanks between date and calendar.
// Brackets, braces and dollar signs stay as they are. A null locale gives the English month names.
TEST(MatchTexts, SummaryLinesNameTheEventOnOneLine) {
  struct Case {
    FindMatch match;
    const char* line;
  } cases[] = {
      {{2018, 1, 23, "machbar-berlin.ics", "Repair café"}, "2018-Jan-23  Repair café  (machbar-berlin.ics)"},
      {{812, 1, 15, "old.ics", "  two\n lines\t"}, " 812-Jan-15  two lines  (old.ics)"},
      {{2025, 3, 7, "work.ics", ""}, "2025-Mar-07  (work.ics)"},
      {{2025, 3, 7, "work.ics", "[exec rm -rf ~] {$x"}, "2025-Mar-07  [exec rm -rf ~] {$x  (work.ics)"},
  };
  for (const Case& c : cases) EXPECT_EQ(match_summary_line(c.match, nullptr), c.line) << c.match.summary;
  // Ties of one date and calendar keep the order found, whatever the summaries.
  std::vector<FindMatch> tied = {{2025, 3, 7, "a.ics", "b"}, {2025, 3, 7, "a.ics", "c"}, {2025, 3, 7, "a.ics", "a"}};
  // The order b, c, a is neither rising nor falling, so a sort that looked at the summary in
  // either direction would show here.
  sort_newest_first(tied);
  EXPECT_EQ(tied[0].summary, "b");
  EXPECT_EQ(tied[1].summary, "c");
  EXPECT_EQ(tied[2].summary, "a");
}

TEST(MatchTexts, SummaryLinesTakeTheLocalesMonthNames) {
  const LocaleCalendar german("de_DE");
  const LocaleCalendar english("en_US");
  const FindMatch match{2026, 12, 24, "home.ics", "Heiligabend"};
  // The name list counts from 0, so month 12 is entry 11. This line checks the layout with
  // whatever name the locale gives, and the next one pins the name itself.
  EXPECT_EQ(match_summary_line(match, &german), "2026-" + german.short_month_names()[11] + "-24  Heiligabend  (home.ics)");
  EXPECT_EQ(german.short_month_names()[11], "Dez");
  EXPECT_EQ(match_summary_line(match, &english), "2026-Dec-24  Heiligabend  (home.ics)");
}

// Makes the round trip from match to go-to text and back, which proves that the parser accepts the
// blanks padding a short year: "1/15/ 812" must come back as year 812.
TEST(MatchTexts, GoToTextsAreTakenByTheDateParser) {
  for (const FindMatch& m : {FindMatch{812, 1, 15, "a.ics"}, FindMatch{5, 10, 2, "a.ics"},
                             FindMatch{9999, 12, 31, "a.ics"}, FindMatch{2024, 2, 29, "a.ics"}}) {
    // A new manager for each text, so a date left from the round before cannot pass for a parsed
    // one.
    ViewDateManager vd;
    ASSERT_TRUE(vd.setdate(match_goto_text(m))) << match_goto_text(m);
    EXPECT_EQ(vd.year(), m.year);
    EXPECT_EQ(vd.month(), m.month);
    EXPECT_EQ(vd.day(), m.day);
  }
}

// Only the count 1 takes the singular here. The search text is quoted exactly as typed, with its
// trailing blank or even empty, and large counts get no thousands separator.
TEST(MatchTexts, HeaderAndNoMatchMessage) {
  EXPECT_EQ(matches_header(1, "Dentist", "Summary"), "1 match for \"Dentist\" in Summary");
  EXPECT_EQ(matches_header(2, "x", "All"), "2 matches for \"x\" in All");
  EXPECT_EQ(matches_header(10000, "", "All"), "10000 matches for \"\" in All");
  EXPECT_EQ(no_matches_message("zzz ", "Calendar"), "No matches found for \"zzz \" in Calendar.");
}

}  // namespace
