// Today's mark in the month windows against the real Tk: a frame in
// todaycolor round today's cell and its day number in bold, apart from the
// shaded day; following page turns and clones; moving at midnight; and no
// mark at all without the setting.
#include "gui/today_mark.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "gui/month_window.h"
#include "store/identifiers.h"
#include "support/gui_fixture.h"

using mobrin::MonthWindow;
using mobrin::Value;
using testsupport::option;
using testsupport::rgb;
using testsupport::stdout_lines;
using testsupport::use_settings;

namespace {

std::time_t local_time(int year, int month, int day, int hour, int min, int sec) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

class TodayMarkTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    now_ = std::make_shared<std::time_t>(local_time(2025, 3, 12, 10, 0, 0));
    previous_clock_ = mobrin::set_clock_source([now = now_] { return *now; });
  }
  void TearDown() override {
    GuiTest::TearDown();
    mobrin::set_clock_source(previous_clock_);
  }
  bool framed(const MonthWindow::DayWidgets& cell) {
    return option(cell.frame, "-highlightthickness") != "0";
  }
  bool bold(const MonthWindow::DayWidgets& cell) {
    return in().call({"font", "actual", option(cell.label, "-font"), "-weight"}) == "bold";
  }
  // The cells of `w` that carry any part of the mark, by index.
  std::vector<int> marked_cells(const MonthWindow& w) {
    std::vector<int> cells;
    for (int i = 0; i < mobrin::GRID_CELLS; ++i)
      if (framed(w.daywidgets[i]) || bold(w.daywidgets[i])) cells.push_back(i);
    return cells;
  }

  std::shared_ptr<std::time_t> now_;
  mobrin::ClockSource previous_clock_;
};

// 12 March 2025 is cell 17 of a grid starting on Sunday (the 1st, a
// Saturday, is cell 6).
constexpr int TODAY_CELL = 17;

}  // namespace

TEST_F(TodayMarkTest, TodayFramedAndBoldApartFromTheShadedDay) {
  use_settings({{"marktoday", Value(true)}, {"todaycolor", Value("#aa0000")}});
  auto w = MonthWindow::create(".");
  in().update();
  const auto& today = w->daywidgets[TODAY_CELL];
  EXPECT_EQ(option(today.label, "-text"), "12");
  EXPECT_EQ(option(today.frame, "-highlightthickness"), std::to_string(mobrin::TODAY_FRAME_WIDTH));
  EXPECT_EQ(rgb(option(today.frame, "-highlightbackground")), rgb("#aa0000"));
  EXPECT_EQ(rgb(option(today.frame, "-highlightcolor")), rgb("#aa0000"));
  EXPECT_TRUE(bold(today));
  EXPECT_EQ(marked_cells(*w), std::vector<int>{TODAY_CELL});

  // Another day shaded: the shading moves, the mark stays on today only.
  const auto& twentieth = w->daywidgets[25];
  in().call({"event", "generate", twentieth.label, "<Button-1>"});
  in().update();
  EXPECT_EQ(option(twentieth.frame, "-background"), "gold");
  EXPECT_EQ(option(today.frame, "-background"), "ivory");
  EXPECT_EQ(marked_cells(*w), std::vector<int>{TODAY_CELL});

  // Paging away takes the mark off; paging back puts it on again.
  w->onNextMonthButton();
  EXPECT_TRUE(marked_cells(*w).empty());
  EXPECT_EQ(w->today_frame(), "");
  w->onPrevMonthButton();
  EXPECT_EQ(marked_cells(*w), std::vector<int>{TODAY_CELL});
  // The unmarked label went back to the days' own font.
  EXPECT_EQ(in().call({"font", "actual", option(twentieth.label, "-font"), "-family"}), "DejaVu Sans");
  EXPECT_EQ(in().call({"font", "actual", option(twentieth.label, "-font"), "-size"}), "9");

  // A clone on another year's March has no mark; on this March it has.
  auto clone = w->onClone();
  EXPECT_EQ(marked_cells(*clone), std::vector<int>{TODAY_CELL});
  stdout_lines([&] { clone->onGoToDate("3/12/2024"); });
  EXPECT_TRUE(marked_cells(*clone).empty());
  EXPECT_EQ(marked_cells(*w), std::vector<int>{TODAY_CELL});
}

TEST_F(TodayMarkTest, ColourSettingMissingOrRefusedGivesTheDefaultFrame) {
  struct Case {
    const char* name;
    Value color;
    bool reported;
  };
  const Case cases[] = {{"missing", Value(), false}, {"refused", Value("not-a-colour"), true}};
  for (const Case& c : cases) {
    Value::Mapping changes{{"marktoday", Value(true)}};
    if (!c.color.is_empty()) changes.emplace_back("todaycolor", c.color);
    use_settings(changes);
    mobrin::MonthWindowPtr w;
    const auto lines = stdout_lines([&] { w = MonthWindow::create("."); });
    const auto& today = w->daywidgets[TODAY_CELL];
    EXPECT_EQ(rgb(option(today.frame, "-highlightbackground")), rgb(mobrin::TODAY_COLOR_DEFAULT))
        << c.name;
    EXPECT_TRUE(bold(today));
    EXPECT_EQ(!lines.empty(), c.reported) << c.name;
    mobrin::close_all_month_windows();
  }
}

TEST_F(TodayMarkTest, WithoutTheSettingNoCellIsMarked) {
  for (const bool missing : {true, false}) {
    const Value setting = missing ? Value() : Value(false);
    use_settings({{"marktoday", setting}, {"todaycolor", Value("#aa0000")}});
    auto w = MonthWindow::create(".");
    EXPECT_TRUE(marked_cells(*w).empty()) << "missing " << missing;
    EXPECT_EQ(option(w->daywidgets[TODAY_CELL].frame, "-highlightthickness"), "0");
    EXPECT_EQ(in().call({"after", "info"}), "") << "a midnight timer without the setting";
    mobrin::close_all_month_windows();
  }
}

TEST_F(TodayMarkTest, MarkMovesAtMidnight) {
  use_settings({{"marktoday", Value(true)}});
  *now_ = local_time(2025, 3, 12, 23, 59, 59);
  EXPECT_EQ(mobrin::ms_to_next_midnight(), 1000);
  auto w = MonthWindow::create(".");
  EXPECT_EQ(marked_cells(*w), std::vector<int>{TODAY_CELL});

  *now_ = local_time(2025, 3, 13, 0, 0, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (w->today_frame() != w->daywidgets[TODAY_CELL + 1].frame &&
         std::chrono::steady_clock::now() < deadline) {
    in().call({"after", 50});
    in().update();
  }
  EXPECT_EQ(marked_cells(*w), std::vector<int>{TODAY_CELL + 1});
  // The shaded day is the user's and stays where it was.
  EXPECT_EQ(w->viewdate.day(), 12);
  // Armed again for the next midnight, a whole day away.
  EXPECT_EQ(mobrin::ms_to_next_midnight(), 24 * 3600 * 1000);
  EXPECT_NE(in().call({"after", "info"}), "");
}

TEST_F(TodayMarkTest, ClosedWindowLeavesNoTimer) {
  use_settings({{"marktoday", Value(true)}});
  auto w = MonthWindow::create(".");
  auto clone = w->onClone();
  EXPECT_NE(in().call({"after", "info"}), "");
  mobrin::close_all_month_windows();
  w.reset();
  clone.reset();
  EXPECT_EQ(in().call({"after", "info"}), "");
}
