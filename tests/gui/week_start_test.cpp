// The month grid and its row of day names from the user's first weekday,
// in English or in the locale's language, against the real Tk; clones and
// Tandem paging follow the setting too.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "gui/month_window.h"
#include "ical/datetime.h"
#include "support/gui_fixture.h"
#include "support/locale_env.h"

using mobrin::MonthWindow;
using mobrin::MonthWindowPtr;
using mobrin::Value;
using testsupport::LocaleEnvironment;
using testsupport::option;
using testsupport::stdout_lines;
using V = std::vector<std::string>;

namespace {

class WeekStartTest : public testsupport::GuiTest {
 protected:
  MonthWindowPtr window_on(const std::string& mdy) {
    MonthWindowPtr w;
    stdout_lines([&] {
      w = MonthWindow::create(".");
      w->onGoToDate(mdy);
    });
    return w;
  }
  V day_names(const MonthWindowPtr& w) {
    V names;
    const std::string row = (w->root == "." ? "" : w->root) + ".daynames";
    for (int i = 0; i < 7; ++i) names.push_back(option(row + ".d" + std::to_string(i), "-text"));
    return names;
  }
  // The days the cells show, "-" for a cell outside the month, as one text.
  static std::string cells(const MonthWindowPtr& w) {
    std::string out;
    for (int i = 0; i < mobrin::GRID_CELLS; ++i) {
      const int day = w->viewdate.index_to_day(i);
      out += (day ? std::to_string(day) : "-") + (i % 7 == 6 ? "|" : " ");
    }
    return out;
  }
};

// Days from `first_cell` to the 1st of `month`/`year`.
int days_before_first(int year, int month, int cell_year, int cell_month, int cell_day) {
  using namespace std::chrono;
  const sys_days first{std::chrono::year{year} / month / 1};
  const sys_days cell{std::chrono::year{cell_year} / cell_month / cell_day};
  return static_cast<int>((first - cell).count());
}

}  // namespace

TEST_F(WeekStartTest, FirstCellIsTheWeeksStartOnOrBeforeTheFirst) {
  // 2026's months begin on every weekday: Jan Thu, Feb Sun, Apr Wed, May Fri,
  // Jun Mon, Aug Sat, Sep Tue. The first cell's date is worked out by hand.
  struct Case {
    int month;
    int monday_first[3];    // the first cell's year, month, day with Monday first
    int saturday_first[3];  // ... with Saturday first
  };
  const Case cases[] = {
      {1, {2025, 12, 29}, {2025, 12, 27}}, {2, {2026, 1, 26}, {2026, 1, 31}},
      {4, {2026, 3, 30}, {2026, 3, 28}},   {5, {2026, 4, 27}, {2026, 4, 25}},
      {6, {2026, 6, 1}, {2026, 5, 30}},    {8, {2026, 7, 27}, {2026, 8, 1}},
      {9, {2026, 8, 31}, {2026, 8, 29}},
  };
  for (const char* setting : {"monday", "saturday"}) {
    testsupport::use_settings({{"weekstart", Value(setting)}});
    const bool monday = setting == std::string("monday");
    auto w = window_on("1/1/2026");
    const V names = monday ? V{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}
                           : V{"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
    EXPECT_EQ(day_names(w), names);
    for (const Case& c : cases) {
      stdout_lines([&] { w->onGoToDate(std::to_string(c.month) + "/15/2026"); });
      const int* cell = monday ? c.monday_first : c.saturday_first;
      const int lead = days_before_first(2026, c.month, cell[0], cell[1], cell[2]);
      ASSERT_GE(lead, 0);
      ASSERT_LT(lead, 7);
      const int days = ical::days_in_month(2026, c.month);
      EXPECT_EQ(w->viewdate.day_to_index(1), lead) << setting << " month " << c.month << ": " << cells(w);
      EXPECT_EQ(w->viewdate.day_to_index(days), lead + days - 1) << setting << " month " << c.month;
      // What Tk shows: the 1st's number in its cell, the cell before it blank.
      EXPECT_EQ(option(w->daywidgets[static_cast<std::size_t>(lead)].label, "-text"), "1");
      if (lead > 0) {
        EXPECT_EQ(option(w->daywidgets[static_cast<std::size_t>(lead - 1)].frame, "-background"), "black");
      }
      // The shaded 15th sits in its column of the names row.
      const int column = w->viewdate.day_to_index(15) % 7;
      const int weekday = mobrin::weekday_of(2026, c.month, 15);
      EXPECT_EQ((weekday - (monday ? 1 : 6) + 7) % 7, column) << setting << " month " << c.month;
    }
    mobrin::close_all_month_windows();
  }
}

TEST_F(WeekStartTest, SettingsLeftOutGiveTodaysGridAndNames) {
  // Even in a Monday-first German locale: nothing changes without the settings.
  LocaleEnvironment env("de_DE.UTF-8");
  for (const Value& weekstart : {Value(), Value("sunday")}) {
    testsupport::use_settings({{"weekstart", weekstart}});
    auto w = window_on("12/24/2026");
    EXPECT_EQ(day_names(w), (V{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    EXPECT_EQ(option(w->monthlabel, "-text"), "December 2026");
    EXPECT_EQ(w->viewdate.currdays(), mobrin::month_layout(2026, 12));
    EXPECT_EQ(cells(w), "- - 1 2 3 4 5|6 7 8 9 10 11 12|13 14 15 16 17 18 19|20 21 22 23 24 25 26|"
                        "27 28 29 30 31 - -|- - - - - - -|");
    EXPECT_EQ(in().call({w->dateentry, "get"}), "mm/dd/yyyy");
    mobrin::close_all_month_windows();
  }
}

TEST_F(WeekStartTest, LocaleWeekStartFromTheEnvironment) {
  testsupport::use_settings({{"weekstart", Value("locale")}});
  struct Case {
    std::optional<std::string> lc_all, lc_time, lang;
    const char* first_name;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", std::nullopt, std::nullopt, "Mon"}, {std::nullopt, "fr_FR.UTF-8", std::nullopt, "Mon"},
      {std::nullopt, std::nullopt, "en_GB.UTF-8", "Mon"}, {"ar_EG.UTF-8", std::nullopt, std::nullopt, "Sat"},
      {std::nullopt, std::nullopt, "en_US.UTF-8", "Sun"}, {std::nullopt, "ja_JP.UTF-8", "de_DE.UTF-8", "Sun"},
  };
  for (const Case& c : cases) {
    LocaleEnvironment env(c.lc_all, c.lc_time, c.lang);
    auto w = window_on("12/24/2026");
    EXPECT_EQ(day_names(w).front(), c.first_name) << c.lc_all.value_or(c.lc_time.value_or(*c.lang));
    const int first = mobrin::weekday_of(2026, 12, 1);  // a Tuesday
    const int start = c.first_name == std::string("Mon") ? 1 : c.first_name == std::string("Sat") ? 6 : 0;
    EXPECT_EQ(w->viewdate.day_to_index(1), (first - start + 7) % 7);
    mobrin::close_all_month_windows();
  }
}

TEST_F(WeekStartTest, GermanAndJapaneseNames) {
  testsupport::use_settings({{"weekstart", Value("locale")}, {"localnames", Value(true)}});
  {
    LocaleEnvironment env("de_DE.UTF-8");
    auto w = window_on("3/15/2026");
    EXPECT_EQ(option(w->monthlabel, "-text"), "März 2026");
    EXPECT_EQ(day_names(w), (V{"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"}));
    EXPECT_EQ(in().call({w->dateentry, "get"}), "dd.MM.yyyy");
    stdout_lines([&] { w->onNextMonthButton(); });
    EXPECT_EQ(option(w->monthlabel, "-text"), "April 2026");
    EXPECT_EQ(in().call({".toolbar.nextmo", "cget", "-text"}), "NextMo");  // buttons stay English
    mobrin::close_all_month_windows();
  }
  {
    LocaleEnvironment env("ja_JP.UTF-8");
    auto w = window_on("12/24/2026");
    EXPECT_EQ(option(w->monthlabel, "-text"), "2026年12月");
    EXPECT_EQ(day_names(w), (V{"日", "月", "火", "水", "木", "金", "土"}));
    mobrin::close_all_month_windows();
  }
}

TEST_F(WeekStartTest, ClonesAndTandemPagingFollowTheWeekStart) {
  testsupport::use_settings({{"weekstart", Value("monday")}});
  auto main = window_on("1/15/2026");
  MonthWindowPtr clone;
  stdout_lines([&] { clone = main->onClone(); });
  EXPECT_EQ(day_names(clone).front(), "Mon");
  EXPECT_EQ(clone->viewdate.day_to_index(1), 3);  // Thursday 1 January
  stdout_lines([&] {
    in().call({clone->root + ".topbar.sub.tandem", "invoke"});
    main->onNextMonthButton();
  });
  // Both in February 2026, which starts on a Sunday: the last column.
  for (const auto& w : {main, clone}) {
    EXPECT_EQ(w->viewdate.month(), 2);
    EXPECT_EQ(w->viewdate.day_to_index(1), 6);
    EXPECT_EQ(option(w->daywidgets[6].label, "-text"), "1");
  }
}
