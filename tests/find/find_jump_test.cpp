// Find's pick goes to the day the month window shows the event on: with the
// occurrence views on, the local day of its start (another day than the one
// written for a time in a far zone) or the first date of a series whose
// start is excluded, or of a series its next date from the window's day
// (else its last); with them off, the date as written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <algorithm>

#include "find/find_inputs_dialog.h"
#include "find_fixture.h"
#include "gui/month_window.h"
#include "gui/shown_occurrences.h"
#include "support/dialog_fixture.h"
#include "support/locale_env.h"
#include "support/zone_env.h"

using namespace mobrin;
using findtest::FindTest;

namespace {

const char* const MATCHES_TITLE = "Mobrin 3.0 - Find: Matches";

// Midnight in Sydney is 13:00 of the day before in London (GMT in March).
const char* const SPORT =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Find//EN\r\n"
    "BEGIN:VEVENT\r\nUID:football\r\nDTSTAMP:20250101T090000Z\r\n"
    "DTSTART;TZID=Australia/Sydney:20250315T000000\r\nDTEND;TZID=Australia/Sydney:20250315T020000\r\n"
    "SUMMARY:Football\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:swim\r\nDTSTAMP:20250101T090000Z\r\n"
    "DTSTART;VALUE=DATE:20250303\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nEXDATE;VALUE=DATE:20250303\r\n"
    "SUMMARY:Swim\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// A weekly series without end from 2018 (Tuesdays), one of three monthly
// dates in 2019, and a single event, each with "club" in its summary.
const char* const CLUB =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Find//EN\r\n"
    "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTAMP:20180101T090000Z\r\n"
    "DTSTART:20180102T190000\r\nDTEND:20180102T210000\r\nRRULE:FREQ=WEEKLY\r\n"
    "SUMMARY:Club evening\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:monthly\r\nDTSTAMP:20180101T090000Z\r\n"
    "DTSTART;VALUE=DATE:20190105\r\nRRULE:FREQ=MONTHLY;COUNT=3\r\n"
    "SUMMARY:Club dues\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:single\r\nDTSTAMP:20180101T090000Z\r\n"
    "DTSTART;VALUE=DATE:20200704\r\nSUMMARY:Club picnic\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

class FindJump : public FindTest {
 protected:
  void SetUp() override {
    FindTest::SetUp();
    zone.emplace("Europe/London");
    std::ofstream(folder / "sport.ics", std::ios::binary) << SPORT;
  }
  void TearDown() override {
    FindTest::TearDown();
    zone.reset();
  }
  void views(bool on) {
    testsupport::use_settings({{"icspath", Value(folder.string())},
                               {"expandrepeats", Value(on)},
                               {"spandays", Value(on)},
                               {"localzones", Value(on)},
                               {"showtimes", Value(on)}},
                              testsupport::dialog_settings());
    load();
    forget_shown_occurrences();
  }
  // Every line of a search for `text` made from `w` on `date`.
  std::vector<std::string> lines_from(MonthWindow& w, const std::string& date, const std::string& text,
                                      std::string* list = nullptr) {
    testsupport::stdout_lines([&] { w.onGoToDate(date); });
    const std::string found = search(w, text);
    if (list) *list = found;
    return found.empty() ? std::vector<std::string>{} : findtest::listbox_lines(found);
  }
  // Searches `text` in Summary from a new inputs dialog; the new matches
  // dialog's list.
  std::string search(MonthWindow& w, const std::string& text) {
    auto dialog = FindInputsDialog::open(w).lock();
    EXPECT_TRUE(dialog);
    if (!dialog) return "";
    tk::Interp& in = tk::Interp::current();
    in.call({dialog->searchfor, "insert", 0, text});
    dialog->modevar->set("Summary");
    in.call({"update"});
    in.call({"focus", "-force", dialog->searchfor});
    in.call({"event", "generate", dialog->searchfor, "<Return>"});
    in.call({"update"});
    const auto windows = findtest::windows_titled(w.root, MATCHES_TITLE);
    EXPECT_FALSE(windows.empty());
    if (windows.empty()) return "";
    std::istringstream children(in.call({"winfo", "children", windows.back()}));
    for (std::string c; children >> c;)
      if (in.exists(c + ".list")) return c + ".list";
    return "";
  }
  static std::vector<std::string> cell_texts(const MonthWindowPtr& w, int day) {
    std::vector<std::string> out;
    for (const auto& e : testsupport::entries_in(w->daywidgets.at(w->viewdate.day_to_index(day)).frame))
      out.push_back(testsupport::entry_text(e));
    return out;
  }
  std::optional<testsupport::ZoneEnvironment> zone;
};

TEST_F(FindJump, APickGoesToTheDayTheWindowShowsTheEventOn) {
  struct Case {
    bool views_on;
    const char* text;
    const char* line;  // the matches list's line
    int day;           // of March 2025, where the pick goes
    const char* cell;  // what that day's cell shows
  };
  const Case cases[] = {
      {true, "Football", " 2025-Mar-14  Football  (sport.ics) ", 14, "13:00 Football"},
      {true, "Swim", " 2025-Mar-10  Swim  (sport.ics) ", 10, "Swim"},  // its start is excluded
      {false, "Football", " 2025-Mar-15 (sport.ics) ", 15, "Football"},
      {false, "Swim", " 2025-Mar-03 (sport.ics) ", 3, "Swim"},
  };
  for (const Case& c : cases) {
    views(c.views_on);
    auto w = main_window();
    testsupport::stdout_lines([&] { w->onGoToDate("6/1/2021"); });
    const std::string list = search(*w, c.text);
    ASSERT_FALSE(list.empty()) << c.text;
    EXPECT_EQ(findtest::listbox_lines(list), std::vector<std::string>{c.line}) << c.text << " " << c.views_on;
    testsupport::stdout_lines([&] { findtest::click_line(list, 0, true); });
    EXPECT_EQ(testsupport::option(w->monthlabel, "-text"), "March 2025");
    EXPECT_EQ(w->viewdate.day(), c.day) << c.text << " " << c.views_on;
    const auto shown = cell_texts(w, c.day);
    EXPECT_NE(std::find(shown.begin(), shown.end(), c.cell), shown.end())
        << c.text << " " << c.views_on << ": the cell shows " << ::testing::PrintToString(shown);
    close_all_month_windows();
  }
}

TEST_F(FindJump, ASeriesIsListedAtItsNextDateFromTheWindowsDay) {
  std::ofstream(folder / "club.ics", std::ios::binary) << CLUB;
  views(true);
  auto w = main_window();
  struct Case {
    const char* window_date;
    std::vector<std::string> lines;  // newest first
  };
  const Case cases[] = {
      // The weekly series at the Tuesday on or after the window's day; the
      // monthly one, ended, at its last date; the single at its own.
      {"12/18/2026", {" 2026-Dec-22  Club evening  (club.ics) ", " 2020-Jul-04  Club picnic  (club.ics) ",
                      " 2019-Mar-05  Club dues  (club.ics) "}},
      {"12/22/2026", {" 2026-Dec-22  Club evening  (club.ics) ", " 2020-Jul-04  Club picnic  (club.ics) ",
                      " 2019-Mar-05  Club dues  (club.ics) "}},
      // Before the monthly series ends: its next date; before both start:
      // their first.
      {"2/6/2019", {" 2020-Jul-04  Club picnic  (club.ics) ", " 2019-Mar-05  Club dues  (club.ics) ",
                    " 2019-Feb-12  Club evening  (club.ics) "}},
      {"6/1/2017", {" 2020-Jul-04  Club picnic  (club.ics) ", " 2019-Jan-05  Club dues  (club.ics) ",
                    " 2018-Jan-02  Club evening  (club.ics) "}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lines_from(*w, c.window_date, "club"), c.lines) << c.window_date;

  // The pick goes to the date listed, where the cell shows the event.
  std::string list;
  lines_from(*w, "12/18/2026", "evening", &list);
  ASSERT_FALSE(list.empty());
  testsupport::stdout_lines([&] { findtest::click_line(list, 0, true); });
  EXPECT_EQ(testsupport::option(w->monthlabel, "-text"), "December 2026");
  EXPECT_EQ(w->viewdate.day(), 22);
  const auto shown = cell_texts(w, 22);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "19:00 Club evening"), shown.end())
      << ::testing::PrintToString(shown);
}

TEST_F(FindJump, WithTheViewsOffTheOldLineAndTheFirstDateStay) {
  std::ofstream(folder / "club.ics", std::ios::binary) << CLUB;
  views(false);
  auto w = main_window();
  EXPECT_EQ(lines_from(*w, "12/18/2026", "club"),
            (std::vector<std::string>{" 2020-Jul-04 (club.ics) ", " 2019-Jan-05 (club.ics) ",
                                      " 2018-Jan-02 (club.ics) "}));
}

TEST_F(FindJump, LocalNamesGiveTheLocalesMonthAbbreviation) {
  std::ofstream(folder / "club.ics", std::ios::binary) << CLUB;
  testsupport::LocaleEnvironment german("de_DE.UTF-8");
  testsupport::use_settings({{"icspath", Value(folder.string())},
                             {"expandrepeats", Value(true)},
                             {"localnames", Value(true)}},
                            testsupport::dialog_settings());
  load();
  forget_shown_occurrences();
  auto w = main_window();
  EXPECT_EQ(lines_from(*w, "3/1/2026", "club"),
            (std::vector<std::string>{" 2026-Mär-03  Club evening  (club.ics) ",
                                      " 2020-Jul-04  Club picnic  (club.ics) ",
                                      " 2019-Mär-05  Club dues  (club.ics) "}));
}

}  // namespace
