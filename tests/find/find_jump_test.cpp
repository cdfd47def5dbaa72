// Find's pick goes to the day the month window shows the event on: with the
// occurrence views on, the local day of its start (another day than the one
// written for a time in a far zone) or the first date of a series whose
// start is excluded; with them off, the date as written.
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

class FindJump : public FindTest {
 protected:
  void SetUp() override {
    FindTest::SetUp();
    const char* tz = std::getenv("TZ");
    saved_tz = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "Europe/London", 1);
    tzset();
    std::ofstream(folder / "sport.ics", std::ios::binary) << SPORT;
  }
  void TearDown() override {
    FindTest::TearDown();
    if (saved_tz) setenv("TZ", saved_tz->c_str(), 1);
    else unsetenv("TZ");
    tzset();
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
  std::optional<std::string> saved_tz;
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
      {true, "Football", " 2025-Mar-14 (sport.ics) ", 14, "13:00 Football"},
      {true, "Swim", " 2025-Mar-10 (sport.ics) ", 10, "Swim"},  // its start is excluded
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

}  // namespace
