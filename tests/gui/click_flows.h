#pragma once
// Shared by the click flow tests: the dialogs' titles and fields, clicks of
// either style, and a fixture with two calendars (work.ics: Standup and
// Review; home.ics: Groceries, all on 03/12/2025) parameterised by click
// style.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "gui/click_state.h"
#include "gui/tk/command.h"
#include "store/tables.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"

namespace clickflows {

using mobrin::Edate;
using mobrin::EventDataPtr;
using mobrin::MonthWindowPtr;
using mobrin::Value;
using testsupport::double_click;
using testsupport::left_click;
using testsupport::pick_menu;
using testsupport::press;
using testsupport::right_click;
using testsupport::SeenBox;
using testsupport::set_text;
using testsupport::stdout_lines;
using testsupport::when_dialog;
using V = std::vector<std::string>;

inline const std::string CREATE = "Mobrin 3.0 - Create Event";
inline const std::string PASTE = "Mobrin 3.0 - Paste Event";
inline const std::string EDIT = "Mobrin 3.0 - View/Edit Event";
inline const std::string ACTIONS = "Mobrin 3.0 - Event Actions";
inline const std::string SELECT = "Mobrin 3.0 - Select Event";

inline std::string summary_of(const std::string& d) { return d + ".form.summary"; }
inline std::string description_of(const std::string& d) { return d + ".form.desc.text"; }
inline std::string category_of(const std::string& d) { return d + ".form.cat.entry"; }
inline std::string category_menu_of(const std::string& d) { return d + ".form.cat.menu"; }
inline std::string calendar_of(const std::string& d) { return d + ".form.calendar"; }
inline std::string get(const std::string& w) { return tk::Interp::current().call({w, "get"}); }
inline std::string text_of(const std::string& w) {
  return tk::Interp::current().call({w, "get", "1.0", "end-1c"});
}
inline std::string cget(const std::string& w, const char* option) {
  return tk::Interp::current().call({w, "cget", option});
}
inline bool contains(const V& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Runs the script that Tk would run for `sequence` on binding tag `tag`,
// with % fields filled for `widget`: a click delivered to a month window.
inline void run_binding(const std::string& tag, const std::string& sequence, const std::string& widget) {
  tk::Interp& in = tk::Interp::current();
  std::istringstream script(in.call({"bind", tag, sequence}));
  tk::Words words;
  for (std::string w; script >> w;) {
    if (w == "%W") w = widget;
    if (w == "%X" || w == "%Y") w = "0";
    words.emplace_back(w);
  }
  ASSERT_FALSE(words.empty()) << "nothing bound to " << sequence << " on " << tag;
  in.call(words);
}

// The Return key in an entry that has the keyboard focus. Tk moves its
// focus only when the X server's focus event comes back, and on a busy
// machine an earlier focus change (a dialog just closed) can still be on its
// way: wait until Tk reports the entry as the focus before pressing the key.
inline void press_return(const std::string& entry) {
  tk::Interp& in = tk::Interp::current();
  std::string focus;
  for (int attempt = 0; attempt < 200 && focus != entry; ++attempt) {
    if (attempt > 0) in.call({"after", "10"});
    in.call({"focus", "-force", entry});
    in.update();
    focus = in.call({"focus"});
  }
  ASSERT_EQ(focus, entry) << "the entry never got the keyboard focus";
  in.call({"event", "generate", entry, "<Return>"});
}

// The binding tag that carries a month window's event entry actions.
inline std::string entry_tag(const std::string& entry) {
  std::istringstream tags(tk::Interp::current().call({"bindtags", entry}));
  std::string tag;
  tags >> tag >> tag;
  return tag;
}

class ClickFlows : public testsupport::DialogTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    testsupport::use_settings({{"clickmode", Value(GetParam())}}, testsupport::dialog_settings());
    load("work.ics", {{"w-1", "20250312", "Standup", "work", "Daily\\nroom 4"},
                      {"w-2", "20250312", "Review", "", ""}});
    load("home.ics", {{"h-1", "20250312", "Groceries", "", ""}});
    standup = stored(Edate(3, 12, 2025), "w-1");
    groceries = stored(Edate(3, 12, 2025), "h-1");
  }
  bool mouse() const { return std::string(GetParam()) == "mouse"; }
  // The click style's action click on a day frame, day number or entry.
  void act_on(const std::string& widget) {
    if (mouse())
      double_click(widget);
    else
      left_click(widget);
  }
  const char* action_sequence() const { return mouse() ? "<Double-1>" : "<Button-1>"; }
  // Opens the event actions popup of `record` in `w` at (x, y) and picks `item`.
  void pick_action(const MonthWindowPtr& w, const EventDataPtr& record, const std::string& item,
                   int x = 300, int y = 200) {
    when_dialog(ACTIONS, [item](const std::string& d) { pick_menu(d + ".action", item); });
    stdout_lines([&] { right_click(entry_of(w, record), x, y); });
  }
  // Pastes on `day` of `w`, checking the Paste form against `expect_*`.
  void paste_on(const MonthWindowPtr& w, int day, const std::string& expect_summary,
                const std::string& expect_category, const std::string& expect_calendar) {
    when_dialog(PASTE, [=](const std::string& d) {
      EXPECT_EQ(get(summary_of(d)), expect_summary);
      EXPECT_EQ(get(category_of(d)), expect_category);
      EXPECT_EQ(cget(calendar_of(d), "-text"), expect_calendar);
      press(d, "Create");
    });
    stdout_lines([&] { right_click(frame_of(w, day), 100, 100); });
  }

  EventDataPtr standup, groceries;
};

}  // namespace clickflows
