// The unreadable-calendars popup against the real Tk: however many files it
// names, it fits the screen and its buttons can be reached; the files are
// listed each with its reason, and the buttons answer as before.
#include "app/unreadable_popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/tk/command.h"
#include "support/dialog_driver.h"
#include "support/gui_fixture.h"

namespace {

const std::string TITLE = "Mobrin: Unreadable Calendars";

std::vector<mobrin::UnreadableCalendar> unreadable(int count) {
  std::vector<mobrin::UnreadableCalendar> files;
  for (int i = 0; i < count; ++i) {
    const std::string path = "Calendars/broken-" + std::to_string(i) + ".ics";
    files.push_back({path, "broken-" + std::to_string(i) + ".ics",
                     {"ParseError", path + ": line 6: END:VCALENDAR does not match BEGIN:VEVENT of line 3"}});
  }
  return files;
}

int number(const std::vector<tk::Word>& words) {
  return std::stoi(tk::Interp::current().call(words));
}

class UnreadablePopupTest : public testsupport::GuiTest {};

TEST_F(UnreadablePopupTest, FitsTheScreenWithItsButtonsWithinReach) {
  struct Case {
    int files;
    const char* press;
    bool open;
  };
  const Case cases[] = {{1, "Open without them", true}, {10, "Quit", false}, {300, "Quit", false},
                        {303, "Open without them", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files");
    struct Seen {
      int screen = 0, top = -1, bottom = 0;
      std::vector<std::pair<int, int>> buttons;  // rooty, height
      std::string message;
      int listed = -1;
      std::string first, second;
    };
    Seen seen;
    testsupport::when_dialog(TITLE, [&](const std::string& w) {
      tk::Interp& in = tk::Interp::current();
      in.update();
      seen.screen = number({"winfo", "screenheight", w});
      seen.top = number({"winfo", "rooty", w});
      seen.bottom = seen.top + number({"winfo", "height", w});
      for (const char* label : {"Open without them", "Quit"}) {
        const std::string b = testsupport::find_button(w, label);
        ASSERT_FALSE(b.empty()) << label;
        seen.buttons.emplace_back(number({"winfo", "rooty", b}), number({"winfo", "height", b}));
      }
      seen.message = in.call({w + ".msg", "cget", "-text"});
      const std::string list = testsupport::find_widget(w, "Listbox", "");
      if (!list.empty()) {
        seen.listed = number({list, "size"});
        seen.first = in.call({list, "get", 0});
        seen.second = in.call({list, "get", 1});
      }
      testsupport::press(w, c.press);
    });
    EXPECT_EQ(mobrin::ask_open_without_unreadable(tk::Interp::current(), unreadable(c.files)), c.open);
    ASSERT_EQ(seen.buttons.size(), 2u);
    EXPECT_GE(seen.top, 0);
    EXPECT_LE(seen.bottom, seen.screen);
    for (const auto& [rooty, height] : seen.buttons) {
      EXPECT_GE(rooty, 0);
      EXPECT_GT(height, 0);
      EXPECT_LE(rooty + height, seen.screen) << "a button off the bottom of the screen";
    }
    EXPECT_EQ(seen.message, c.files == 1 ? "This calendar file could not be read:"
                                         : "These calendar files could not be read:");
    EXPECT_EQ(seen.listed, 2 * c.files);  // each file, then its reason
    EXPECT_EQ(seen.first, "Calendars/broken-0.ics");
    EXPECT_EQ(seen.second, "    line 6: END:VCALENDAR does not match BEGIN:VEVENT of line 3");
    EXPECT_FALSE(tk::Interp::current().exists(mobrin::UNREADABLE_POPUP_PATH));
  }
}

// Return takes the default, or the button that has the focus; closing the
// window quits.
TEST_F(UnreadablePopupTest, KeysAndClosingAnswerAsTheButtons) {
  struct Case {
    const char* focus;  // the button given the focus first, or none
    const char* how;    // "Return" or "close"
    bool open;
  };
  const Case cases[] = {{"", "Return", true}, {"Quit", "Return", false}, {"", "close", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.focus) + " " + c.how);
    // Once it is shown and has taken the focus.
    testsupport::when_dialog(TITLE, [&](const std::string& w) {
      tk::after_ms(100, [&c, w](tk::Call&) {
        tk::Interp& in = tk::Interp::current();
        // The application may lack the X focus: the window's own focus is asked.
        const std::string given = in.call({"focus", "-lastfor", w});
        EXPECT_EQ(given, testsupport::find_button(w, "Open without them"));
        const std::string target = *c.focus ? testsupport::find_button(w, c.focus) : given;
        in.call({"focus", "-force", target});
        if (std::string(c.how) == "Return") in.call({"event", "generate", target, "<Return>"});
        else in.call({in.call({"wm", "protocol", w, "WM_DELETE_WINDOW"})});  // as the window manager would
      });
    });
    EXPECT_EQ(mobrin::ask_open_without_unreadable(tk::Interp::current(), unreadable(2)), c.open);
  }
}

}  // namespace
