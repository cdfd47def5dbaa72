// The scrolled list component and the day event selection list against the
// real Tk: preconditions, click modes, item order and colours, the dialog's
// layout, and items with equal texts.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>

#include "base/platform.h"
#include "gui/scrolled_list.h"
#include "gui/select_list_dialog.h"
#include "gui/tk/command.h"
#include "store/tables.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"
#include "support/x11_client.h"

using mobrin::Edate;
using mobrin::EventDataPtr;
using mobrin::ListAction;
using mobrin::ListClick;
using mobrin::ScrolledList;
using mobrin::SelectListDialog;
using testsupport::left_click;
using testsupport::press;
using testsupport::right_click;
using testsupport::stdout_lines;
using testsupport::when_dialog;
using V = std::vector<std::string>;

namespace {

const std::string SELECT = "Mobrin 3.0 - Select Event";
const std::string EDIT = "Mobrin 3.0 - View/Edit Event";

std::string call(tk::Words words) { return tk::Interp::current().call(words); }
std::string cget(const std::string& w, const char* option) { return call({w, "cget", option}); }
// Padding both texts with blanks makes the match cover whole words, also at either end: "-expand
// 1" is found in "-fill both -expand 1" but not in "-expand 10".
bool has_option(const std::string& info, const std::string& option_value) {
  return (" " + info + " ").find(" " + option_value + " ") != std::string::npos;
}
// The vertical middle of a listbox item, in listbox coordinates.
int item_y(const std::string& listbox, int index) {
  // bbox gives x, y, width and height; "3 20 40 16" yields 20 + 16 / 2 = 28. For an item out of
  // view Tk answers with an empty text, the variables keep their zeros and the result is 0.
  std::istringstream box(call({listbox, "bbox", index}));
  int x = 0, y = 0, w = 0, h = 0;
  box >> x >> y >> w >> h;
  return y + h / 2;
}
// Bound sequences are compared sorted, so a test does not depend on the order in which Tk lists
// them.
V sorted_words(const std::string& text) {
  std::istringstream in(text);
  V out;
  for (std::string w; in >> w;) out.push_back(w);
  std::sort(out.begin(), out.end());
  return out;
}

class ScrolledListTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    parent = in().new_path(".", "holder");
    in().call({"toplevel", parent});
  }
  // A list of `labels` whose actions append "L<i>" or "R<i>" to `log`.
  std::unique_ptr<ScrolledList> make(const V& labels, ScrolledList::Modes modes = {}) {
    std::vector<ListAction> left, right;
    // The actions capture their index by value, so the log tells rows apart even when their labels
    // are equal. Right actions also note the root coordinates they were handed.
    for (std::size_t i = 0; i < labels.size(); ++i) {
      left.push_back([this, i](const ListClick&) { log.push_back("L" + std::to_string(i)); });
      right.push_back([this, i](const ListClick& c) {
        log.push_back("R" + std::to_string(i) + "@" + std::to_string(c.rootx) + "," +
                      std::to_string(c.rooty));
      });
    }
    auto list = std::make_unique<ScrolledList>(labels, left, right, parent, "top", modes);
    // Tk has to lay out the list before bbox and clicks can find its items.
    in().update();
    return list;
  }
  std::string parent;
  V log;
};

TEST_F(ScrolledListTest, BrokenPreconditionsStopTheConstruction) {
  const ListAction none = [](const ListClick&) {};
  struct Case {
    std::size_t labels, left, right;
    const char* leftmode;
    const char* rightmode;
    bool allowed;
  };
  // The allowed cases have as many left and right actions as labels, a left mode of single or
  // double and a right mode of nearest or selected. One pairing of valid modes is refused too:
  // selected on the right needs double on the left.
  const Case cases[] = {
      {2, 2, 2, "single", "nearest", true},   {2, 2, 2, "double", "nearest", true},
      {2, 2, 2, "double", "selected", true},  {2, 2, 2, "single", "selected", false},
      {2, 1, 2, "single", "nearest", false},  {2, 2, 3, "single", "nearest", false},
      {2, 2, 2, "triple", "nearest", false},  {2, 2, 2, "double", "any", false},
  };
  for (const Case& c : cases) {
    auto build = [&] {
      // The list is local to the lambda, so an accepted one is destroyed before the next case uses
      // the same parent. V(2, "x") makes two equal labels.
      ScrolledList list(V(c.labels, "x"), std::vector<ListAction>(c.left, none),
                        std::vector<ListAction>(c.right, none), parent, "top",
                        {c.leftmode, c.rightmode});
    };
    if (c.allowed) {
      EXPECT_NO_THROW(build()) << c.leftmode << "/" << c.rightmode;
    } else {
      EXPECT_THROW(build(), std::logic_error)
          << c.labels << " " << c.left << " " << c.right << " " << c.leftmode << "/" << c.rightmode;
    }
  }
}

TEST_F(ScrolledListTest, SingleAndNearestActOnTheItemUnderTheClick) {
  auto list = make({"one", "two", "two"});
  EXPECT_EQ(cget(list->listbox, "-relief"), "sunken");
  EXPECT_TRUE(has_option(call({"pack", "info", list->scrollbar}), "-side right"));
  EXPECT_TRUE(has_option(call({"pack", "info", list->listbox}), "-expand 1"));
  EXPECT_TRUE(has_option(call({"pack", "info", list->frame}), "-fill both"));
  EXPECT_EQ(call({list->listbox, "get", 0, "end"}), "one two two");

  // Row 1 logs L1, the second "two" logs L2, and y = 150 lies past the third row, where the
  // nearest item is again row 2. The right click reports the root position 640,480 and not its
  // place in the listbox.
  left_click(list->listbox, 5, item_y(list->listbox, 1));
  left_click(list->listbox, 5, item_y(list->listbox, 2));  // equal text, its own action
  left_click(list->listbox, 5, 150);                         // below the last item
  right_click(list->listbox, 640, 480, 5, item_y(list->listbox, 0));
  EXPECT_EQ(log, (V{"L1", "L2", "L2", "R0@640,480"}));
  EXPECT_EQ(sorted_words(call({"bind", list->listbox})), (V{"<Button-1>", "<Button-3>"}));
}

TEST_F(ScrolledListTest, DoubleAndSelectedActOnTheSelection) {
  auto list = make({"one", "two", "three"}, {"double", "selected"});
  right_click(list->listbox, 10, 10, 5, item_y(list->listbox, 0));  // nothing selected: nothing
  left_click(list->listbox, 5, item_y(list->listbox, 2));            // selects only
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(call({list->listbox, "curselection"}), "2");
  // The pointer is on row 0 but row 2 is selected, so the log gets R2. The double click then lands
  // on row 1 and logs L1, which shows that the clicked row counts there and not the earlier
  // selection.
  right_click(list->listbox, 10, 20, 5, item_y(list->listbox, 0));  // acts on the selection
  testsupport::double_click(list->listbox, 5, item_y(list->listbox, 1));
  EXPECT_EQ(log, (V{"R2@10,20", "L1"}));
  EXPECT_EQ(sorted_words(call({"bind", list->listbox})), (V{"<Button-3>", "<Double-Button-1>"}));
}

TEST_F(ScrolledListTest, MacOSAndAndroidAlsoTakeControlClickAndButton2) {
  // The flag is set before the list is built and cleared at the end of the pass, so that the two
  // platforms are tested one at a time.
  for (bool* flag : {&mobrin::RunningOnMacOS, &mobrin::RunningOnAndroid}) {
    *flag = true;
    log.clear();
    auto list = make({"only"});
    const int y = item_y(list->listbox, 0);
    // Different root positions, 1,2 and 3,4, tell the two gestures apart in the log; both must
    // reach the right-click action of row 0.
    call({"event", "generate", list->listbox, "<Control-ButtonPress-1>", "-x", 5, "-y", y, "-rootx",
          1, "-rooty", 2});
    call({"event", "generate", list->listbox, "<ButtonPress-2>", "-x", 5, "-y", y, "-rootx", 3,
          "-rooty", 4});
    EXPECT_EQ(log, (V{"R0@1,2", "R0@3,4"}));
    *flag = false;
  }
}

class DayList : public testsupport::DialogTest {};

TEST_F(DayList, ItemsInDayCellOrderWithTheirColoursAndTheDialogLayout) {
  // Calendars sort by code point (B before a before b); within one, by the
  // ordering date (CREATED), ties in load order.
  load("b.ics", {{"b-late", "20250312", "b late", "", "", "20240301T080000"},
                 {"b-early", "20250312", "b early", "work", "", "20240101T080000"}});
  // The load order b, home, a, B differs from the expected order, so the sort has to do the work.
  // Within b.ics, "b early" was created in January and "b late" in March, so it moves ahead
  // although loaded second.
  load("home.ics", {{"h-1", "20250312", "home one", "", ""}});
  load("a.ics", {{"a-1", "20250312", "a one", "holiday", ""},
                 {"a-2", "20250312", "a two", "", ""}});
  load("B.ics", {{"B-1", "20250312", "B one", "", ""}});
  auto w = window_on("3/1/2025");
  when_dialog(SELECT, [&](const std::string& d) {
    const std::string lb = testsupport::find_widget(d, "Listbox", "");
    EXPECT_EQ(call({lb, "get", 0, "end"}), "{B one} {a one} {a two} {b early} {b late} {home one}");
    auto item = [&](int i, const char* option) {
      return testsupport::rgb(call({lb, "itemcget", i, option}));
    };
    // Rows are numbered as in the list above: 1 is "a one" with category holiday, 3 is "b early"
    // with category work, 5 comes from home.ics and 0 matches no colour setting. rgb() is applied
    // on both sides so that different spellings of a colour compare equal.
    EXPECT_EQ(item(1, "-background"), testsupport::rgb("darkgreen"));  // category pair
    EXPECT_EQ(item(1, "-foreground"), testsupport::rgb("white"));
    EXPECT_EQ(item(3, "-background"), testsupport::rgb("lightblue"));  // category
    EXPECT_EQ(item(5, "-background"), testsupport::rgb("khaki"));      // calendar
    EXPECT_EQ(item(0, "-background"), testsupport::rgb("white"));      // nothing matched
    EXPECT_EQ(item(0, "-foreground"), testsupport::rgb("black"));

    EXPECT_EQ(cget(d + ".message", "-text"), "Select or create new event for 03/12/2025");
    EXPECT_EQ(testsupport::rgb(cget(d + ".message", "-background")), testsupport::rgb("#e4e8ee"));
    EXPECT_EQ(cget(lb, "-width"), "60");
    EXPECT_EQ(testsupport::rgb(cget(lb, "-background")), testsupport::rgb("ivory"));
    EXPECT_EQ(cget(lb, "-relief"), "raised");
    const std::string frame = call({"winfo", "parent", lb});
    EXPECT_EQ(cget(frame, "-borderwidth"), "5");
    EXPECT_EQ(testsupport::rgb(cget(frame, "-background")), testsupport::rgb("black"));
    // Message above, list in the middle, toolbar below.
    auto y = [](const std::string& widget) { return std::stoi(call({"winfo", "rooty", widget})); };
    EXPECT_LT(y(d + ".message"), y(frame));
    EXPECT_LT(y(frame), y(d + ".toolbar"));
    auto x = [](const std::string& widget) { return std::stoi(call({"winfo", "rootx", widget})); };
    EXPECT_LT(x(testsupport::find_button(d, "Create")), x(testsupport::find_button(d, "Cancel")));
    press(d, "Cancel");
  });
  // The constructor runs the dialog to its end, so the step above has already pressed Cancel when
  // the next line looks for left-over windows.
  stdout_lines([&] { SelectListDialog dialog(w, Edate(3, 12, 2025)); });
  EXPECT_TRUE(testsupport::all_toplevels().empty());
}

TEST_F(DayList, EqualSummariesEachOpenTheirOwnEvent) {
  load("a.ics", {{"a-1", "20250312", "Same", "", "first"}});
  load("b.ics", {{"b-1", "20250312", "Same", "", "second"}});
  auto w = window_on("3/1/2025");
  // Calendars sort by name, so row 0 belongs to a.ics and row 1 to b.ics. The summaries are the
  // same, which leaves the calendar label of the opened form to tell which event was picked.
  for (int i : {0, 1}) {
    when_dialog(SELECT, [i](const std::string& d) {
      const std::string lb = testsupport::find_widget(d, "Listbox", "");
      left_click(lb, 5, item_y(lb, i));
    });
    std::string calendar;
    when_dialog(EDIT, [&](const std::string& d) {
      calendar = cget(d + ".form.calendar", "-text");
      press(d, "Cancel");
    });
    stdout_lines([&] { SelectListDialog dialog(w, Edate(3, 12, 2025)); });
    EXPECT_EQ(calendar, i == 0 ? "a.ics" : "b.ics");
  }
}

TEST_F(DayList, TheWindowManagersCloseButtonClosesTheList) {
  load("a.ics", {{"a-1", "20250312", "only", "", ""}});
  auto w = window_on("3/1/2025");
  testsupport::X11Client x11;
  when_dialog(SELECT, [&](const std::string& d) {
    EXPECT_EQ(call({"grab", "current"}), d);
    // The request goes to the frame window reported by Tk, whose id is hexadecimal text, and
    // passes through the X server like one from a real window manager.
    x11.send_delete_window(std::stoul(call({"wm", "frame", d}), nullptr, 16));
  });
  stdout_lines([&] { SelectListDialog dialog(w, Edate(3, 12, 2025)); });
  EXPECT_TRUE(testsupport::all_toplevels().empty());
  EXPECT_EQ(call({"grab", "current"}), "");
}

}  // namespace
