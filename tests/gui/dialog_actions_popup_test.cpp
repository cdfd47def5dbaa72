// The event actions popup against the real Tk: placement at the pointer, its
// menu, message width and colours, and what Copy, Cut, Cancel and the window
// manager's close button do to the copied event, the store and the guard.
#include <gtest/gtest.h>

#include "gui/click_state.h"
#include "gui/cut_copy_dialog.h"
#include "gui/tk/command.h"
#include "store/tables.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"
#include "support/x11_client.h"

using mobrin::CutCopyDialog;
using mobrin::Edate;
using mobrin::EventDataPtr;
using testsupport::pick_menu;
using testsupport::stdout_lines;
using testsupport::when_dialog;
using V = std::vector<std::string>;

namespace {

const std::string ACTIONS = "Mobrin 3.0 - Event Actions";

std::string call(tk::Words words) { return tk::Interp::current().call(words); }
std::string cget(const std::string& w, const char* option) { return call({w, "cget", option}); }

class ActionsPopup : public testsupport::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    load("work.ics", {{"w-1", "20250312", "Standup", "work", ""},
                      {"w-2", "20250312", std::string(57, 'x'), "", ""}});
    standup = stored(Edate(3, 12, 2025), "w-1");
    main = window_on("3/1/2025");
    clone = window_on("3/1/2025", true);
  }
  void open(const EventDataPtr& r, int x, int y, std::function<void(const std::string&)> step) {
    when_dialog(ACTIONS, std::move(step));
    stdout_lines([&] { CutCopyDialog dialog(main, x, y, Edate(3, 12, 2025), r); });
  }
  EventDataPtr standup;
  mobrin::MonthWindowPtr main, clone;
};

TEST_F(ActionsPopup, OpensAtThePointerWithItsMenuAndMessage) {
  open(standup, 333, 222, [](const std::string& d) {
    EXPECT_EQ(call({"winfo", "parent", d}), ".");
    EXPECT_EQ(call({"winfo", "rootx", d}), "333");
    EXPECT_EQ(call({"winfo", "rooty", d}), "222");
    EXPECT_EQ(call({"wm", "transient", d}), ".");
    const std::string button = d + ".action";
    const std::string menu = cget(button, "-menu");
    EXPECT_EQ(cget(button, "-text"), "Action");
    EXPECT_EQ(cget(button, "-borderwidth"), "0");
    EXPECT_EQ(testsupport::rgb(cget(button, "-background")), testsupport::rgb("white"));
    EXPECT_EQ(cget(menu, "-tearoff"), "0");
    V entries;
    for (int i = 0; i <= 5; ++i)
      entries.push_back(call({menu, "type", i}) == "separator" ? "-"
                                                                : call({menu, "entrycget", i, "-label"}));
    EXPECT_EQ(entries, (V{"Copy", "Cut", "-", "Open", "-", "Cancel"}));
    EXPECT_EQ(cget(d + ".message", "-text"), "For \"Standup\"");
    EXPECT_EQ(cget(d + ".message", "-width"), "40");
    EXPECT_EQ(testsupport::rgb(cget(d + ".message", "-background")), testsupport::rgb("#e4e8ee"));
    EXPECT_EQ(testsupport::rgb(cget(d + ".message", "-foreground")), testsupport::rgb("#1f2933"));
    EXPECT_EQ(cget(d + ".message", "-font"), "{DejaVu Sans} 9 normal");
    pick_menu(button, "Cancel");
  });
  // A long summary makes the message wider: 57 characters plus For "...".
  open(stored(Edate(3, 12, 2025), "w-2"), 10, 10, [](const std::string& d) {
    EXPECT_EQ(cget(d + ".message", "-width"), "63");
    pick_menu(d + ".action", "Cancel");
  });
}

TEST_F(ActionsPopup, CopyCutCancelAndTheCloseButton) {
  enum Pick { COPY, CUT, CANCEL, CLOSE_BUTTON };
  testsupport::X11Client x11;
  for (Pick pick : {CANCEL, CLOSE_BUTTON, COPY, CUT}) {
    SCOPED_TRACE(pick);
    mobrin::CopiedEvent.reset();
    mobrin::modal_dialog_open = true;  // as the handler that opens the popup leaves it
    open(standup, 50, 50, [&](const std::string& d) {
      switch (pick) {
        case COPY: pick_menu(d + ".action", "Copy"); break;
        case CUT: pick_menu(d + ".action", "Cut"); break;
        case CANCEL: pick_menu(d + ".action", "Cancel"); break;
        case CLOSE_BUTTON:
          x11.send_delete_window(std::stoul(call({"wm", "frame", d}), nullptr, 16));
          break;
      }
    });
    EXPECT_TRUE(testsupport::all_toplevels().size() == 1u);  // only the clone is left
    // Cancel clears the guard itself; the others leave that to the opener.
    EXPECT_EQ(mobrin::modal_dialog_open, pick != CANCEL);
    EXPECT_EQ(mobrin::CopiedEvent, pick == COPY || pick == CUT ? standup : nullptr);
    const bool gone = pick == CUT;
    EXPECT_EQ(stored(Edate(3, 12, 2025), "w-1") == nullptr, gone);
    EXPECT_EQ(entry_of(main, standup).empty(), gone);
    EXPECT_EQ(entry_of(clone, standup).empty(), gone);
    EXPECT_EQ(dirty("work.ics"), gone);
  }
  EXPECT_EQ(standup->summary, "Standup");  // a cut record keeps its values
  mobrin::modal_dialog_open = false;
}

}  // namespace
