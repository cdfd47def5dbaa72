// Moving month windows against the real Tk: paging buttons and keys, Tandem
// across windows on different months, the year-range ends, Today, GoTo with
// its popup, clones and what closing one leaves behind.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>

#include "gui/month_window.h"
#include "gui/tk/command.h"
#include "support/gui_fixture.h"

using mobrin::MonthWindow;
using mobrin::MonthWindowPtr;
using mobrin::OpenMonthWindows;
using testsupport::option;
using testsupport::put_event;
using testsupport::stdout_lines;
using V = std::vector<std::string>;

namespace {

// Month, day and year come out without padding, so a window sent to 1/5/0001 reads back as
// "1/5/1".
std::string mdy(const MonthWindowPtr& w) {
  return std::to_string(w->viewdate.month()) + "/" + std::to_string(w->viewdate.day()) + "/" +
         std::to_string(w->viewdate.year());
}

// Counts a Tcl list's elements by splitting at whitespace, which holds as long as no name contains
// a space; an empty list gives 0.
std::size_t word_count(const std::string& list) {
  std::istringstream in(list);
  std::size_t n = 0;
  for (std::string w; in >> w;) ++n;
  return n;
}

class NavigationTest : public testsupport::GuiTest {
 protected:
  MonthWindowPtr main_on(const std::string& date) {
    auto w = MonthWindow::create(".");
    goto_date(w, date);
    return w;
  }
  // The clone opens on the date of `from` and only then moves to `date`. What onClone prints is
  // captured and dropped here, so a test that checks those lines calls onClone itself.
  MonthWindowPtr clone_on(const MonthWindowPtr& from, const std::string& date) {
    MonthWindowPtr c;
    stdout_lines([&] { c = from->onClone(); });
    goto_date(c, date);
    return c;
  }
  // `date` must be unpadded, since it is compared with what mdy gives back. A failed ASSERT
  // returns from this helper only; the calling test carries on with the window on the wrong date.
  void goto_date(const MonthWindowPtr& w, const std::string& date) {
    stdout_lines([&] { w->onGoToDate(date); });
    ASSERT_EQ(mdy(w), date);
  }
  // Tk's root path is already a dot, so joining it plainly would give "..toolbar.nextmo". The main
  // window yields ".toolbar.nextmo", and a clone puts its own root in front of that.
  std::string bar(const MonthWindowPtr& w, const std::string& name) {
    return (w->root == "." ? "" : w->root) + "." + name;
  }
  // The update runs inside the capture, so lines printed by events or idle work that the button
  // sets off are returned too.
  V invoke(const std::string& widget) {
    return stdout_lines([&] {
      in().call({widget, "invoke"});
      in().update();
    });
  }
};

}  // namespace

TEST_F(NavigationTest, ButtonsAndKeysPageOneWindow) {
  struct Case {
    const char* button;
    const char* key;
    const char* trace;
    const char* after;
    const char* label;
  };
  // Each step starts from January 31, so the day must be cut to the length of the target month:
  // one month on gives 2/28/2025, while one month back crosses the year and keeps the 31, as
  // December has one.
  const Case cases[] = {
      {"toolbar.nextmo", "<Down>", "Got NextMo/DownArrow", "2/28/2025", "February 2025"},
      {"toolbar.prevmo", "<Up>", "Got PrevMo/UpArrow", "12/31/2024", "December 2024"},
      {"toolbar.nextyr", "<Shift-Down>", "Got NextYr/ShiftDownArrow", "1/31/2026", "January 2026"},
      {"toolbar.prevyr", "<Shift-Up>", "Got PrevYr/ShiftUpArrow", "1/31/2024", "January 2024"},
  };
  auto w = main_on("1/31/2025");
  in().update();
  for (const Case& c : cases) {
    goto_date(w, "1/31/2025");
    EXPECT_EQ(invoke(bar(w, c.button)), V{c.trace});
    EXPECT_EQ(mdy(w), c.after) << c.button;
    EXPECT_EQ(option(w->monthlabel, "-text"), c.label);
    // The button has already moved the window, so the key needs the same starting date to be held
    // to the same result.
    goto_date(w, "1/31/2025");
    // Keys work wherever the focus is in the window, the date entry included.
    in().call({"focus", "-force", w->dateentry});
    // Tk delivers key events to the widget with the focus, so the focus change has to be processed
    // before the key is generated.
    in().update();
    const V lines = stdout_lines([&] {
      in().call({"event", "generate", w->dateentry, c.key});
      in().update();
    });
    // Comparing the whole output also shows that the key paged once, not once for the entry and
    // again for the window around it.
    EXPECT_EQ(lines, V{c.trace}) << c.key;
    EXPECT_EQ(mdy(w), c.after) << c.key;
  }
}

TEST_F(NavigationTest, TodayFromTheButtonAndFromEscapeInAnEventEntry) {
  // Taken once at the start, so a run that passes midnight would compare against yesterday.
  const std::string today = testsupport::today_mdy();
  // Stored before the window is made, so that July 1999 has an entry to take the focus below.
  put_event(mobrin::Edate(7, 4, 1999), "a.ics", "fireworks");
  auto w = main_on("7/4/1999");
  EXPECT_EQ(invoke(".toolbar.today"), V{"Got TodayPress"});
  EXPECT_EQ(mdy(w), today);

  goto_date(w, "7/4/1999");
  in().update();
  const auto entries = testsupport::entries_in(w->daywidgets[w->viewdate.day_to_index(4)].frame);
  ASSERT_EQ(entries.size(), 1u);
  in().call({"focus", "-force", entries[0]});
  in().update();
  const V lines = stdout_lines([&] {
    in().call({"event", "generate", entries[0], "<Escape>"});
    in().update();
  });
  EXPECT_EQ(lines, V{"Got TodayPress"});
  EXPECT_EQ(mdy(w), today);
}

TEST_F(NavigationTest, TandemMovesEveryWindowFromItsOwnDate) {
  struct Case {
    const char* main_date;
    const char* clone_date;
    const char* button;
    const char* main_after;
    const char* clone_after;
  };
  // Every window steps from its own date and is cut on its own: in the second row 1/31 becomes
  // 2/28 while 1/15 becomes 2/15. In the third only the leap day loses a day.
  const Case cases[] = {
      {"3/15/2025", "6/15/2025", "toolbar.nextmo", "4/15/2025", "7/15/2025"},
      {"1/31/2025", "1/15/2025", "toolbar.nextmo", "2/28/2025", "2/15/2025"},
      {"2/29/2024", "8/31/2024", "toolbar.nextyr", "2/28/2025", "8/31/2025"},
  };
  auto main = main_on("3/15/2025");
  auto clone = clone_on(main, "6/15/2025");
  EXPECT_EQ(invoke(bar(clone, "topbar.sub.tandem")), V{"Got TandemFlip: 1"});
  // Tandem was switched in the clone, yet the main window's variable must show it as well.
  EXPECT_EQ(main->tandemvar->get(), "1");
  for (const Case& c : cases) {
    for (const auto& from : {main, clone}) {
      // Tandem is still on here. The two dates can be set one after the other only because GoTo
      // leaves the other window alone.
      goto_date(main, c.main_date);
      goto_date(clone, c.clone_date);
      const V lines = invoke(bar(from, c.button));
      EXPECT_EQ(lines.front(), "Got " + std::string(c.button == std::string("toolbar.nextmo")
                                                         ? "NextMo/DownArrow"
                                                         : "NextYr/ShiftDownArrow"));
      EXPECT_EQ(mdy(main), c.main_after) << c.main_date;
      EXPECT_EQ(mdy(clone), c.clone_after) << c.clone_date;
      // The shading has to follow the step, so the remembered frame must be the cell of the new
      // date.
      EXPECT_EQ(main->prior_shaded_day,
                main->daywidgets[main->viewdate.day_to_index(main->viewdate.day())].frame);
    }
  }
  // Today and GoTo move only their own window, Tandem or not.
  goto_date(main, "3/15/2025");
  goto_date(clone, "6/15/2025");
  invoke(bar(clone, "toolbar.today"));
  EXPECT_EQ(mdy(main), "3/15/2025");
  stdout_lines([&] { main->onGoToDate("7/4/1999"); });
  EXPECT_EQ(mdy(clone), testsupport::today_mdy());
}

TEST_F(NavigationTest, TandemStepPastYear9999MovesNoWindow) {
  auto main = main_on("3/15/2025");
  // One month on from here would be January 10000. The main window could reach 4/15/2025 by
  // itself, so its staying put shows that one refusal stops the step for all windows.
  auto clone = clone_on(main, "12/9/9999");
  invoke(bar(main, "topbar.sub.tandem"));
  ASSERT_TRUE(clone->tandem_on());
  EXPECT_EQ(invoke(bar(main, "toolbar.nextmo")),
            (V{"Got NextMo/DownArrow", "Paging refused: beyond year 9999"}));
  EXPECT_EQ(mdy(main), "3/15/2025");
  EXPECT_EQ(mdy(clone), "12/9/9999");
  EXPECT_EQ(option(clone->monthlabel, "-text"), "December 9999");
  // The day keeps its highlight, so the refused step left no half-changed display.
  EXPECT_EQ(option(clone->daywidgets[clone->viewdate.day_to_index(9)].frame, "-background"), "gold");
  // Back is fine for both; alone, the main window may still go forward.
  invoke(bar(main, "toolbar.prevmo"));
  EXPECT_EQ(mdy(main), "2/15/2025");
  EXPECT_EQ(mdy(clone), "11/9/9999");
  // A second press switches Tandem off, so the clone no longer takes part in the steps below.
  invoke(bar(main, "topbar.sub.tandem"));
  EXPECT_EQ(mdy(clone), "11/9/9999");
  goto_date(main, "12/9/9999");
  EXPECT_EQ(invoke(bar(main, "toolbar.nextyr")),
            (V{"Got NextYr/ShiftDownArrow", "Paging refused: beyond year 9999"}));
  // Called directly because goto_date would compare the padded year with "1/5/1" and fail.
  stdout_lines([&] { main->onGoToDate("1/5/0001"); });
  EXPECT_EQ(invoke(bar(main, "toolbar.prevmo")),
            (V{"Got PrevMo/UpArrow", "Paging refused: before year 1"}));
  EXPECT_EQ(mdy(main), "1/5/1");
}

TEST_F(NavigationTest, GoToAcceptsADateAndRefusesThePresetText) {
  auto w = main_on("3/15/2025");
  auto seen = std::make_shared<std::vector<testsupport::SeenBox>>();
  // Must be in place before the button is pressed, because the refusal opens a message box that
  // waits for an answer.
  testsupport::answer_message_boxes(".", {"ok"}, seen);
  V lines = invoke(".topbar.goto");
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].title, "Mobrin: date format error");
  EXPECT_EQ((*seen)[0].message, "Please enter a valid date as \"MM/DD/YYYY\".");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Got GoToDate: mm/dd/yyyy");
  EXPECT_EQ(lines[1], "mm/dd/yyyy");
  EXPECT_EQ(mdy(w), "3/15/2025");
  EXPECT_EQ(option(w->monthlabel, "-text"), "March 2025");

  // Without emptying the entry first, the date would be put in front of the preset text.
  in().call({w->dateentry, "delete", 0, "end"});
  in().call({w->dateentry, "insert", 0, "7/4/1999"});
  in().call({"focus", "-force", w->dateentry});
  in().update();
  lines = stdout_lines([&] {
    in().call({"event", "generate", w->dateentry, "<Return>"});
    in().update();
  });
  EXPECT_EQ(lines, (V{"Got GoToDate: 7/4/1999", "7/4/1999"}));
  EXPECT_EQ(mdy(w), "7/4/1999");
  EXPECT_EQ(option(w->monthlabel, "-text"), "July 1999");
  EXPECT_EQ(w->prior_shaded_day, w->daywidgets[w->viewdate.day_to_index(4)].frame);
  // GoTo never changes the entry; a given text wins over it (a Find pick).
  EXPECT_EQ(in().call({w->dateentry, "get"}), "7/4/1999");
  stdout_lines([&] { w->onGoToDate("12/25/2030"); });
  EXPECT_EQ(mdy(w), "12/25/2030");
  EXPECT_EQ(in().call({w->dateentry, "get"}), "7/4/1999");
}

TEST_F(NavigationTest, CloneOpensOnTheClonersDateWithTandemState) {
  auto main = main_on("2/29/2024");
  auto clone = clone_on(main, "2/29/2024");
  EXPECT_EQ(in().call({"wm", "title", clone->root}), "Mobrin 3.0 - Clone");
  EXPECT_EQ(option(clone->monthlabel, "-text"), "February 2024");
  EXPECT_EQ(option(clone->daywidgets[clone->viewdate.day_to_index(29)].frame, "-background"),
            "gold");
  EXPECT_EQ(clone->tandemvar->get(), "0");
  // A clone of a clone, after Tandem was switched on in a clone.
  invoke(bar(clone, "topbar.sub.tandem"));
  std::vector<MonthWindowPtr> before = OpenMonthWindows;
  const V lines = invoke(bar(clone, "topbar.sub.clone"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "2/29/2024");  // the start date as the clone takes it
  ASSERT_EQ(OpenMonthWindows.size(), 3u);
  // New windows join at the end of the list: main, clone, then this one.
  auto third = OpenMonthWindows[2];
  EXPECT_EQ(mdy(third), "2/29/2024");
  EXPECT_EQ(third->tandemvar->get(), "1");
  EXPECT_EQ(in().call({third->root + ".topbar.sub.tandem", "cget", "-variable"}),
            third->tandemvar->name());
  // Tk destroys a window's children with it. As a child of the main window, this one does not go
  // when the clone it came from is closed.
  EXPECT_EQ(in().call({"winfo", "parent", third->root}), ".");

  // Years below 1000 pass as a right-aligned four-character year.
  stdout_lines([&] { main->onGoToDate("3/7/0999"); });
  MonthWindowPtr early;
  const V early_lines = stdout_lines([&] { early = main->onClone(); });
  ASSERT_FALSE(early_lines.empty());
  EXPECT_EQ(early_lines[0], "3/7/ 999");
  EXPECT_EQ(mdy(early), "3/7/999");
}

TEST_F(NavigationTest, ClosingACloneLeavesNothingBehind) {
  auto main = main_on("3/15/2025");
  put_event(mobrin::Edate(3, 3, 2025), "a.ics", "an entry with bindings");
  in().update();
  // Counted with the main window and its entry already built, so any surplus after the close
  // belongs to the clone.
  const std::size_t commands = word_count(in().call({"info", "commands", "::mobrin_*"}));
  const std::size_t vars = word_count(in().call({"info", "globals", "mobrin_*"}));
  const std::size_t kept = tk::kept_window_count();
  {
    MonthWindowPtr clone;
    stdout_lines([&] { clone = main->onClone(); });
    goto_date(clone, "3/1/2025");
    // Shows that the clone does register commands; otherwise the equal counts at the end would
    // prove nothing.
    EXPECT_GT(word_count(in().call({"info", "commands", "::mobrin_*"})), commands);
    // The close button, as the window manager runs it.
    const std::string close = in().call({"wm", "protocol", clone->root, "WM_DELETE_WINDOW"});
    const std::string root = clone->root;
    std::weak_ptr<MonthWindow> gone = clone;
    // The test gives up its own reference, so `gone` expires only if nothing else still holds the
    // window.
    clone.reset();
    const V lines = stdout_lines([&] {
      in().call({close});
      in().update();
    });
    EXPECT_TRUE(lines.empty());  // no question, no save
    EXPECT_EQ(in().call({"winfo", "exists", root}), "0");
    EXPECT_TRUE(gone.expired());
  }
  EXPECT_EQ(OpenMonthWindows.size(), 1u);
  EXPECT_EQ(word_count(in().call({"info", "commands", "::mobrin_*"})), commands);
  EXPECT_EQ(word_count(in().call({"info", "globals", "mobrin_*"})), vars);
  EXPECT_EQ(tk::kept_window_count(), kept);

  // Later Tandem paging moves the remaining windows only.
  auto second = clone_on(main, "6/1/2025");
  invoke(".topbar.sub.tandem");
  // `second` still keeps the closed window's object alive here, so paging has to pass over it
  // because it left OpenMonthWindows, not because it was freed.
  stdout_lines([&] { second->onQuit(); });
  EXPECT_EQ(OpenMonthWindows.size(), 1u);
  EXPECT_EQ(invoke(".toolbar.nextmo").front(), "Got NextMo/DownArrow");
  EXPECT_EQ(mdy(main), "4/15/2025");
}

TEST_F(NavigationTest, FindButtonRunsTheOpenerWithItsWindow) {
  auto main = main_on("3/15/2025");
  auto clone = clone_on(main, "6/15/2025");
  std::vector<MonthWindow*> opened;
  MonthWindow::find_opener = [&](MonthWindow& w) { opened.push_back(&w); };
  invoke(bar(clone, "topbar.find"));
  invoke(".topbar.find");
  // The hook is static and its lambda refers to the local `opened`, so it must be cleared before
  // this test returns.
  MonthWindow::find_opener = nullptr;
  EXPECT_EQ(opened, (std::vector<MonthWindow*>{clone.get(), main.get()}));
}
