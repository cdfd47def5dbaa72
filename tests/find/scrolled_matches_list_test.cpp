// The matches list widget under the real Tk: its layout and scrollbars, the
// lines with their blanks, the font setting, and picks by click mode that
// move only their own month window to the line's date.
#include <gtest/gtest.h>

#include <sstream>

#include "find/scrolled_matches_list.h"
#include "find_fixture.h"
#include "gui/styling.h"
#include "support/gui_fixture.h"

using namespace mobrin;
using findtest::FindTest;
using testsupport::option;

namespace {

// Builds the list without a search, so lines and go-to texts can be chosen freely. The two vectors
// run in parallel: a pick of line i goes to gotos[i].
class MatchesList : public FindTest {
 protected:
  // A toplevel child of the window's toplevel holding a list of `lines`.
  std::shared_ptr<ScrolledMatchesList> make(const MonthWindowPtr& w,
                                            const std::vector<std::string>& lines,
                                            const std::vector<std::string>& gotos,
                                            bool horizscroll = true,
                                            const Value& font = Value()) {
    // The path lies below the month window's root, so Tk destroys this toplevel together with that
    // window. The last test of this suite depends on that.
    const std::string top = in().new_path(w->root, "t");
    in().call({"toplevel", top});
    return ScrolledMatchesList::create(top, w, lines, gotos, horizscroll, font);
  }
  std::string month_of(const MonthWindowPtr& w) { return option(w->monthlabel, "-text"); }
};

TEST_F(MatchesList, LayoutScrollbarsAndLines) {
  auto w = main_window();
  auto list = make(w, {"2025-Mar-07 (work.ics)", " 812-Jan-15 (old.ics)"},
                   {"3/7/2025", "1/15/ 812"});
  // The widget adds one blank on each side of a line. The second line already starts with a blank
  // for its three-digit year and so shows two.
  EXPECT_EQ(findtest::listbox_lines(list->listbox),
            (std::vector<std::string>{" 2025-Mar-07 (work.ics) ", "  812-Jan-15 (old.ics) "}));
  EXPECT_EQ(option(list->listbox, "-relief"), "ridge");
  EXPECT_EQ(option(list->listbox, "-borderwidth"), "2");
  EXPECT_EQ(option(list->listbox, "-width"), "30");

  // Packing order: vertical bar right (full height), horizontal bar at the
  // bottom, listbox left expanding.
  std::istringstream slaves(in().call({"pack", "slaves", list->frame}));
  // Pack gives out space in this order, so the bars take their edges first and the listbox gets
  // what is left. With the listbox packed first, a small window would squeeze out the bars.
  std::vector<std::string> order;
  for (std::string s; slaves >> s;) order.push_back(s);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], list->frame + ".vbar");
  EXPECT_EQ(order[1], list->frame + ".hbar");
  EXPECT_EQ(order[2], list->listbox);
  auto info = [&](const std::string& w) { return in().call({"pack", "info", w}); };
  EXPECT_NE(info(order[0]).find("-fill y"), std::string::npos);
  EXPECT_NE(info(order[0]).find("-side right"), std::string::npos);
  EXPECT_NE(info(order[1]).find("-fill x"), std::string::npos);
  EXPECT_NE(info(order[1]).find("-side bottom"), std::string::npos);
  EXPECT_NE(info(order[2]).find("-expand 1 -fill both"), std::string::npos);
  EXPECT_NE(info(list->frame).find("-expand 1 -fill both"), std::string::npos);

  auto without = make(w, {"x"}, {"1/1/2025"}, false);
  EXPECT_FALSE(in().exists(without->frame + ".hbar"));
}

TEST_F(MatchesList, LongLinesAreReachedWithTheHorizontalScrollbar) {
  auto w = main_window();
  // 200 letters are far wider than the listbox's 30 characters, so there is something to scroll.
  auto list = make(w, {"2025-Mar-07 (" + std::string(200, 'w') + ".ics)"}, {"3/7/2025"});
  in().call({"update"});
  const std::string hbar = list->frame + ".hbar";
  // Drive the bar's own command, as dragging it would.
  tk::Obj command = in().call_obj({hbar, "cget", "-command"});
  // The -command option holds a list of words, to which a scrollbar appends its own before calling
  // it. The test does the same by adding moveto and a fraction. 1.0 asks for the far right end,
  // and Tk stops at the last full view.
  tk::Words words;
  int n = 0;
  Tcl_Obj** items = nullptr;
  Tcl_ListObjGetElements(nullptr, command.get(), &n, &items);
  for (int i = 0; i < n; ++i) words.emplace_back(tk::Obj(items[i]));
  words.emplace_back("moveto");
  words.emplace_back("1.0");
  in().call(words);
  in().call({"update"});
  EXPECT_NE(in().call({list->listbox, "xview"}).substr(0, 2), "0 ");
  EXPECT_NE(in().call({list->listbox, "xview"}), "0.0 1.0");
  // The bar follows the listbox.
  EXPECT_EQ(in().call({hbar, "get"}), in().call({list->listbox, "xview"}));
}

TEST_F(MatchesList, FontSettingAndRejectedFont) {
  auto w = main_window();
  // The sequence becomes a Tcl font list, where the blank in the family name calls for the braces
  // expected below.
  auto list = make(w, {"a"}, {"1/1/2025"}, true,
                   Value(Value::Sequence{Value("DejaVu Sans"), Value(13), Value("bold")}));
  EXPECT_EQ(option(list->listbox, "-font"), "{DejaVu Sans} 13 bold");
  std::vector<std::string> lines = testsupport::stdout_lines([&] {
    // Four parts with a size that is no number make a font that is rejected. The list is still
    // created, with the fallback font, and something is printed about it.
    list = make(w, {"a"}, {"1/1/2025"}, true, Value(Value::Sequence{Value("x"), Value("y"), Value("z"), Value("q")}));
  });
  EXPECT_EQ(option(list->listbox, "-font"), "arial 9 normal");
  ASSERT_FALSE(lines.empty());
}

TEST_F(MatchesList, MouseModePicksWithADoubleClick) {
  auto w = main_window();
  // Starts on a month that neither line names, so any move shows in the month label.
  w->onGoToDate("1/10/2020");
  auto list = make(w, {"2025-Mar-07 (work.ics)", " 812-Jan-15 (old.ics)"},
                   {"3/7/2025", "1/15/ 812"});
  findtest::click_line(list->listbox, 1, false);
  EXPECT_EQ(month_of(w), "January 2020") << "a single click only selects";
  std::vector<std::string> lines =
      testsupport::stdout_lines([&] { findtest::click_line(list->listbox, 1, true); });
  EXPECT_EQ(month_of(w), "January 812");
  EXPECT_EQ(w->viewdate.day(), 15);
  // Stops the test here if nothing was printed, since front() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  // The go-to text reaches the window unchanged, with the blank before 812.
  EXPECT_EQ(lines.front(), "Got GoToDate: 1/15/ 812");
  findtest::click_line(list->listbox, 0, true);
  EXPECT_EQ(month_of(w), "March 2025");
  EXPECT_EQ(w->viewdate.day(), 7);
}

TEST_F(MatchesList, TouchModePicksWithOneClickAndMovesOnlyItsWindow) {
  testsupport::use_settings({{"clickmode", Value("touch")}});
  auto mainw = main_window();
  // The main window gets a date of its own, so that a pick which also moved it would show as
  // something other than June 2021.
  mainw->onGoToDate("6/1/2021");
  MonthWindowPtr clone;
  testsupport::stdout_lines([&] { clone = mainw->onClone(); });
  mainw->tandemvar->set("1");  // a pick moves its window only, Tandem or not
  clone->tandemvar->set("1");
  auto list = make(clone, {"1999-Jul-04 (a.ics)"}, {"7/4/1999"});
  testsupport::stdout_lines([&] { findtest::click_line(list->listbox, 0, false); });
  EXPECT_EQ(month_of(clone), "July 1999");
  EXPECT_EQ(clone->viewdate.day(), 4);
  EXPECT_EQ(month_of(mainw), "June 2021");
  // The clone's window was raised above the main window.
  in().call({"update"});
  // Tk answers 1 when the first window is stacked above the second. The update before it lets the
  // raise take effect.
  EXPECT_EQ(in().call({"wm", "stackorder", clone->root, "isabove", "."}), "1");
}

TEST_F(MatchesList, AClickBelowTheLastLinePicksTheLastLine) {
  testsupport::use_settings({{"clickmode", Value("touch")}});
  auto w = main_window();
  auto list = make(w, {"2025-Mar-07 (a.ics)", "2024-Feb-29 (a.ics)"}, {"3/7/2025", "2/29/2024"});
  // Before the layout is done Tk reports a height of 1, which would put the click at y = -2,
  // outside the list.
  in().call({"update"});
  testsupport::stdout_lines([&] {
    // click_line aims at a line's own box, so the empty space below the lines needs a hand-made
    // event. Three pixels above the bottom edge is well below the second line. No release is sent,
    // so in touch mode the press alone must pick.
    in().call({"event", "generate", list->listbox, "<ButtonPress-1>", "-x", 5, "-y",
               std::stoi(in().call({"winfo", "height", list->listbox})) - 3});
    in().call({"update"});
  });
  EXPECT_EQ(month_of(w), "February 2024");
  EXPECT_EQ(w->viewdate.day(), 29);
}

TEST_F(MatchesList, APickAfterItsWindowIsGoneDoesNothing) {
  auto mainw = main_window();
  MonthWindowPtr clone;
  testsupport::stdout_lines([&] { clone = mainw->onClone(); });
  auto list = make(clone, {"1999-Jul-04 (a.ics)"}, {"7/4/1999"});
  // Watches the clone without keeping it alive.
  std::weak_ptr<MonthWindow> gone = clone;
  clone->onQuit();
  // Drops the test's own reference. The check after it then holds only if the list, which was
  // given this window, does not own it.
  clone.reset();
  EXPECT_TRUE(gone.expired());
  // Called directly because there is no widget left to click. It must return without touching the
  // destroyed window or listbox.
  list->onListSelect(1);  // the widgets went with the clone; nothing to move
}

}  // namespace
