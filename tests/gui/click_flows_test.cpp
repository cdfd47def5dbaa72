// The click actions on month windows driven as a person would, in both
// click styles: create, cancel, view/edit, delete, copy/cut and paste, the
// day list, black cells, dropped and not-dropped clicks, a failing dialog,
// hostile text and uids made within one second.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "gui/click_state.h"
#include "gui/tk/command.h"
#include "store/identifiers.h"
#include "store/tables.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"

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

namespace {

// Exercises the click actions of month windows from the first click to the stored and displayed
// result. A test opens windows, queues handlers by dialog title, and then clicks; the handlers run
// while the click is in progress, and a second dialog opened from the first finds its own handler
// waiting. The windows share the event table, the copied event and the modal_dialog_open flag,
// which is why tests often click in one window and check another. The ClickFlows fixture runs its
// tests once per click style, and ClickFlowsMouse holds those that need mouse behaviour. Clicks
// are wrapped in stdout_lines because the printed trace tells handled clicks from dropped ones.
const std::string CREATE = "Mobrin 3.0 - Create Event";
const std::string PASTE = "Mobrin 3.0 - Paste Event";
const std::string EDIT = "Mobrin 3.0 - View/Edit Event";
const std::string ACTIONS = "Mobrin 3.0 - Event Actions";
const std::string SELECT = "Mobrin 3.0 - Select Event";

// The field helpers append fixed widget names to the dialog's Tk path: for a dialog .d the summary
// is .d.form.summary. They have to follow any change to the form's widget layout.
std::string summary_of(const std::string& d) { return d + ".form.summary"; }
std::string description_of(const std::string& d) { return d + ".form.desc.text"; }
std::string category_of(const std::string& d) { return d + ".form.cat.entry"; }
std::string category_menu_of(const std::string& d) { return d + ".form.cat.menu"; }
std::string calendar_of(const std::string& d) { return d + ".form.calendar"; }
std::string get(const std::string& w) { return tk::Interp::current().call({w, "get"}); }
std::string text_of(const std::string& w) {
  // A Tk text widget always ends with a newline of its own. Reading up to end-1c leaves that one
  // out, so a newline at the end of the result belongs to the content.
  return tk::Interp::current().call({w, "get", "1.0", "end-1c"});
}
std::string cget(const std::string& w, const char* option) {
  return tk::Interp::current().call({w, "cget", option});
}
bool contains(const V& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Runs the script that Tk would run for `sequence` on binding tag `tag`,
// with % fields filled for `widget`: a click delivered to a month window.
void run_binding(const std::string& tag, const std::string& sequence, const std::string& widget) {
  tk::Interp& in = tk::Interp::current();
  // Called with a tag and a sequence but no script, bind returns the script now bound. Splitting
  // it at blanks is enough for a command followed by plain words, but not for quoted or nested
  // ones.
  std::istringstream script(in.call({"bind", tag, sequence}));
  tk::Words words;
  for (std::string w; script >> w;) {
    if (w == "%W") w = widget;
    // Pointer positions become 0, since no real event supplies them. A check that depends on where
    // a popup opens needs right_click instead.
    if (w == "%X" || w == "%Y") w = "0";
    words.emplace_back(w);
  }
  // An unbound sequence gives an empty script. The assertion leaves this helper but not its
  // caller, so the calling test carries on after the failure is recorded.
  ASSERT_FALSE(words.empty()) << "nothing bound to " << sequence << " on " << tag;
  in.call(words);
}

// The Return key in an entry that has the keyboard focus.
void press_return(const std::string& entry) {
  tk::Interp& in = tk::Interp::current();
  // Tk sends key events to the window that has the focus, so the entry must take it before Return
  // is generated.
  in.call({"focus", "-force", entry});
  in.update();
  in.call({"event", "generate", entry, "<Return>"});
}

// The binding tag that carries a month window's event entry actions.
std::string entry_tag(const std::string& entry) {
  std::istringstream tags(tk::Interp::current().call({"bindtags", entry}));
  std::string tag;
  // Reads twice to reach the second tag; the first one is read and then overwritten. This depends
  // on the order in which the entry's tags are set.
  tags >> tag >> tag;
  return tag;
}

// Gives each test two calendars with three events on one day, and the click style as its
// parameter. Days other than 12 March start empty, so tests can create or paste there and expect
// exact contents.
class ClickFlows : public testsupport::DialogTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The click style is laid over the common dialog settings before the calendars are loaded and
    // before a test opens its windows.
    testsupport::use_settings({{"clickmode", Value(GetParam())}}, testsupport::dialog_settings());
    // The file holds a backslash and an n, the iCalendar escape for a line break, and the Edit
    // form shows it as a real one.
    load("work.ics", {{"w-1", "20250312", "Standup", "work", "Daily\\nroom 4"},
                      {"w-2", "20250312", "Review", "", ""}});
    load("home.ics", {{"h-1", "20250312", "Groceries", "", ""}});
    // Tests use these records to find entry widgets and to see whether an edit changed the stored
    // object or replaced it.
    standup = stored(Edate(3, 12, 2025), "w-1");
    groceries = stored(Edate(3, 12, 2025), "h-1");
  }
  bool mouse() const { return std::string(GetParam()) == "mouse"; }
  // The click style's action click on a day frame, day number or entry.
  void act_on(const std::string& widget) {
    // Anything but "mouse" is treated as touch, so a third style would need its own branch here
    // and in action_sequence.
    if (mouse())
      double_click(widget);
    else
      left_click(widget);
  }
  // Must name the same event that act_on produces, because run_binding looks up the script bound
  // to it.
  const char* action_sequence() const { return mouse() ? "<Double-1>" : "<Button-1>"; }
  // Opens the event actions popup of `record` in `w` at (x, y) and picks `item`.
  void pick_action(const MonthWindowPtr& w, const EventDataPtr& record, const std::string& item,
                   int x = 300, int y = 200) {
    // The handler is queued first: the popup opens during the right click and must find its answer
    // ready.
    when_dialog(ACTIONS, [item](const std::string& d) { pick_menu(d + ".action", item); });
    stdout_lines([&] { right_click(entry_of(w, record), x, y); });
  }
  // Pastes on `day` of `w`, checking the Paste form against `expect_*`.
  void paste_on(const MonthWindowPtr& w, int day, const std::string& expect_summary,
                const std::string& expect_category, const std::string& expect_calendar) {
    // The form is checked before Create is pressed, so a wrong prefill is reported even if the
    // pasted record looks right later.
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

// Checks that one creation reaches the table, the calendar and both March windows. The April
// window has no cell for the date, so looking up the entry there gives an empty path.
TEST_P(ClickFlows, CreateOnADayAddsTheEntryAtTheBottomInEveryWindowOfThatMonth) {
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/20/2025", true);
  auto april = window_on("4/1/2025", true);
  when_dialog(CREATE, [&](const std::string& d) {
    EXPECT_EQ(get(summary_of(d)), "Enter...");
    EXPECT_EQ(cget(calendar_of(d), "-text"), "home.ics");  // first in sorted order
    set_text(summary_of(d), "Dentist");
    set_text(description_of(d), "bring card\n\n");
    press(d, "Create");
  });
  const V lines = stdout_lines([&] { act_on(frame_of(main, 12)); });
  const int cell = main->viewdate.day_to_index(12);
  EXPECT_EQ(lines, (V{"Got Day LeftClick " + std::to_string(cell), "Adding: Dentist"}));
  // A flag left set would make later clicks count as spurious.
  EXPECT_FALSE(mobrin::modal_dialog_open);

  const auto& day = mobrin::EventsTable.at(Edate(3, 12, 2025));
  ASSERT_EQ(day.size(), 4u);
  // The last record is taken to be the new one, and the summary check that follows confirms it.
  const EventDataPtr record = std::prev(day.end())->second;
  EXPECT_EQ(record->summary, "Dentist");
  EXPECT_EQ(record->description, "bring card\n");
  EXPECT_EQ(record->calendar, "home.ics");
  EXPECT_TRUE(dirty("home.ics"));
  EXPECT_FALSE(dirty("work.ics"));
  EXPECT_NE(written_event("home.ics", record->uid), "");
  // Added below the day's other entries, not sorted in.
  EXPECT_EQ(texts(main, 12), (V{"Groceries", "Standup", "Review", "Dentist"}));
  EXPECT_EQ(texts(clone, 12), (V{"Groceries", "Standup", "Review", "Dentist"}));
  EXPECT_EQ(entry_of(april, record), "");
  EXPECT_EQ(main->viewdate.day(), 12);
  EXPECT_EQ(main->prior_shaded_day, frame_of(main, 12));
  EXPECT_NE(clone->prior_shaded_day, frame_of(clone, 12));  // each window shades its own day
  EXPECT_TRUE(callback_errors.empty());
}

// Counts the questions asked in one dialog. Of the two presses of Cancel, the first finds a
// summary with an added blank and asks; the second finds the starting values and closes at once.
TEST_P(ClickFlows, CancelAsksOnlyWhenTheNormalisedInputsChanged) {
  auto main = window_on("3/1/2025");
  auto seen = std::make_shared<std::vector<SeenBox>>();
  bool still_open_after_no = false;
  // The list of seen boxes is captured as a shared pointer, so handler and test fill and read the
  // same list.
  when_dialog(CREATE, [&, seen](const std::string& d) {
    // Typed and taken back, newlines added at the end: no change.
    set_text(summary_of(d), "Enter...x");
    set_text(summary_of(d), "Enter...");
    set_text(description_of(d), "\n\n\n");
    testsupport::answer_message_boxes(d, {"no"}, seen);
    set_text(summary_of(d), "Enter... ");  // a blank is a change
    press(d, "Cancel");
    still_open_after_no = tk::Interp::current().exists(d);
    EXPECT_EQ(get(summary_of(d)), "Enter... ");  // the edits stay
    set_text(summary_of(d), "Enter...");
    press(d, "Cancel");  // back to the start: closes without a question
  });
  stdout_lines([&] { act_on(frame_of(main, 20)); });
  // Answering "no" has to leave the dialog usable, because the handler goes on to edit and cancel
  // it again.
  EXPECT_TRUE(still_open_after_no);
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].title, "Verify Mobrin edits cancel");
  EXPECT_EQ((*seen)[0].message, "Inputs have changed: cancel edits anyhow?");
  EXPECT_EQ(mobrin::EventsTable.count(Edate(3, 20, 2025)), 0u);

  // A changed calendar is a change too; Yes drops the edits.
  seen->clear();
  when_dialog(CREATE, [&, seen](const std::string& d) {
    // The calendar starts as home.ics, so this choice by itself must be enough to bring up the
    // question.
    pick_menu(calendar_of(d), "work.ics");
    testsupport::answer_message_boxes(d, {"yes"}, seen);
    press(d, "Cancel");
  });
  stdout_lines([&] { act_on(frame_of(main, 20)); });
  EXPECT_EQ(seen->size(), 1u);
  EXPECT_EQ(mobrin::EventsTable.count(Edate(3, 20, 2025)), 0u);
  EXPECT_FALSE(dirty("home.ics") || dirty("work.ics"));
  EXPECT_FALSE(mobrin::modal_dialog_open);
}

// Follows an Update from the form into the record, the entries of two windows and the calendar
// text, including the properties the form does not edit.
TEST_P(ClickFlows, ViewEditUpdateChangesTextAndColoursEverywhereAndKeepsOtherProperties) {
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/5/2025", true);
  const std::string before = written_event("work.ics", "w-1");
  ASSERT_NE(before.find("DTSTAMP:20240101T090000"), std::string::npos);
  when_dialog(EDIT, [&](const std::string& d) {
    EXPECT_EQ(get(summary_of(d)), "Standup");
    EXPECT_EQ(text_of(description_of(d)), "Daily\nroom 4");
    EXPECT_EQ(get(category_of(d)), "work");
    EXPECT_EQ(cget(calendar_of(d), "-text"), "work.ics");
    set_text(summary_of(d), "Standup moved");
    // Picking from the menu fills the category entry next to it, which is the field read back on
    // the next line.
    pick_menu(category_menu_of(d), "holiday");
    EXPECT_EQ(get(category_of(d)), "holiday");
    press(d, "Update");
  });
  const V lines = stdout_lines([&] { act_on(entry_of(main, standup)); });
  EXPECT_TRUE(contains(lines, "Got Event LeftClick"));
  EXPECT_EQ(standup->summary, "Standup moved");
  EXPECT_EQ(standup->category, "holiday");
  EXPECT_EQ(standup->description, "Daily\nroom 4\n");
  EXPECT_EQ(stored(Edate(3, 12, 2025), "w-1"), standup);  // the same record, changed in place
  for (const auto& w : {main, clone}) {
    const std::string e = entry_of(w, standup);
    ASSERT_NE(e, "");
    EXPECT_EQ(testsupport::entry_text(e), "Standup moved");
    // The holiday category brings these colours. Both sides are converted to rgb, so the result
    // does not rest on how the widget spells a colour.
    EXPECT_EQ(testsupport::rgb(cget(e, "-background")), testsupport::rgb("darkgreen"));
    EXPECT_EQ(testsupport::rgb(cget(e, "-foreground")), testsupport::rgb("white"));
  }
  EXPECT_EQ(main->prior_shaded_day, frame_of(main, 12));
  EXPECT_EQ(clone->prior_shaded_day, frame_of(clone, 5));  // only the clicked window shades
  EXPECT_TRUE(dirty("work.ics"));
  const std::string after = written_event("work.ics", "w-1");
  EXPECT_NE(after.find("SUMMARY:Standup moved"), std::string::npos) << after;
  EXPECT_NE(after.find("CATEGORIES:holiday"), std::string::npos) << after;
  EXPECT_NE(after.find("LOCATION:Room 7"), std::string::npos) << after;
  EXPECT_NE(after.find("CREATED:20240101T080000"), std::string::npos) << after;
  EXPECT_NE(after.find("DTSTART;VALUE=DATE:20250312"), std::string::npos) << after;
  // The stamp checked before the edit must have been replaced, and the next check makes sure it
  // was not simply dropped.
  EXPECT_EQ(after.find("DTSTAMP:20240101T090000"), std::string::npos) << after;
  EXPECT_NE(after.find("DTSTAMP:"), std::string::npos) << after;
  // The word a double click selected is deselected once Tk is idle.
  tk::Interp::current().update();
  EXPECT_EQ(tk::Interp::current().call({entry_of(main, standup), "selection", "present"}), "0");
  EXPECT_FALSE(mobrin::modal_dialog_open);
}

// The click goes to the main window alone, so the clone's list shows whether the removal was
// passed on.
TEST_P(ClickFlows, DeleteRemovesTheEventFromEveryWindowAndTheStore) {
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  when_dialog(EDIT, [](const std::string& d) { press(d, "Delete"); });
  stdout_lines([&] { act_on(entry_of(main, groceries)); });
  EXPECT_EQ(texts(main, 12), (V{"Standup", "Review"}));
  EXPECT_EQ(texts(clone, 12), (V{"Standup", "Review"}));
  EXPECT_EQ(stored(Edate(3, 12, 2025), "h-1"), nullptr);
  // An empty result means the calendar text no longer contains the event.
  EXPECT_EQ(written_event("home.ics", "h-1"), "");
  EXPECT_TRUE(dirty("home.ics"));
  EXPECT_FALSE(mobrin::modal_dialog_open);
  EXPECT_TRUE(callback_errors.empty());
}

// The copied event is the live record and not a snapshot. Copy comes first, the edits follow, and
// the Paste form must then show the edited values.
TEST_P(ClickFlows, CopyThenEditThenPasteShowsTheRecordAtPasteTime) {
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  pick_action(main, standup, "Copy");
  EXPECT_EQ(mobrin::CopiedEvent, standup);
  EXPECT_EQ(texts(main, 12), (V{"Groceries", "Standup", "Review"}));  // Copy moves nothing

  // After the copy: a new category through View/Edit, and in mouse mode a
  // summary edited in place and committed with Return.
  when_dialog(EDIT, [](const std::string& d) {
    set_text(category_of(d), "Birthday");
    press(d, "Update");
  });
  // The edit is made through the clone although the copy was made in the main window, since both
  // show the same record.
  stdout_lines([&] { act_on(entry_of(clone, standup)); });
  std::string summary = "Standup";
  // In touch style this step is left out and the summary stays "Standup", so the paste is checked
  // against whichever text applies.
  if (mouse()) {
    const std::string e = entry_of(main, standup);
    set_text(e, "Standup (room 9)");
    stdout_lines([&] { press_return(e); });
    summary = "Standup (room 9)";
  }
  paste_on(main, 20, summary, "Birthday", "work.ics");
  const auto& day = mobrin::EventsTable.at(Edate(3, 20, 2025));
  ASSERT_EQ(day.size(), 1u);
  const EventDataPtr pasted = day.begin()->second;
  // A paste must make a new object with a new uid; otherwise a later edit of one event would
  // change the other too.
  EXPECT_NE(pasted, standup);
  EXPECT_NE(pasted->uid, "w-1");
  EXPECT_EQ(pasted->summary, summary);
  EXPECT_EQ(pasted->category, "Birthday");
  EXPECT_EQ(pasted->calendar, "work.ics");
  EXPECT_EQ(texts(main, 20), V{summary});
  EXPECT_EQ(texts(clone, 20), V{summary});
  EXPECT_EQ(mobrin::CopiedEvent, standup);  // a paste leaves the copied event as it was
  EXPECT_EQ(standup->summary, summary);
  // The original is written with a LOCATION, but the pasted event is not: properties without a
  // field in the form are not carried over.
  EXPECT_EQ(written_event("work.ics", pasted->uid).find("LOCATION"), std::string::npos);
}

// The cut event leaves the table but stays available as the copied one, so it can be pasted more
// than once and from any window.
TEST_P(ClickFlows, CutThenPasteTwiceMakesTwoNewEvents) {
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  pick_action(main, groceries, "Cut");
  EXPECT_EQ(mobrin::CopiedEvent, groceries);
  EXPECT_EQ(texts(main, 12), (V{"Standup", "Review"}));
  EXPECT_EQ(texts(clone, 12), (V{"Standup", "Review"}));
  EXPECT_EQ(stored(Edate(3, 12, 2025), "h-1"), nullptr);
  paste_on(main, 21, "Groceries", "", "home.ics");
  paste_on(clone, 22, "Groceries", "", "home.ics");
  // The set starts with the loaded uids, including that of the cut event, so a paste that reused
  // h-1 would fail although h-1 is no longer stored.
  std::set<std::string> uids{"h-1", "w-1", "w-2"};
  for (int d : {21, 22}) {
    const auto& day = mobrin::EventsTable.at(Edate(3, d, 2025));
    ASSERT_EQ(day.size(), 1u) << d;
    const EventDataPtr r = day.begin()->second;
    EXPECT_EQ(r->summary, "Groceries");
    EXPECT_EQ(r->calendar, "home.ics");
    EXPECT_TRUE(uids.insert(r->uid).second) << r->uid;
    EXPECT_EQ(texts(main, d), V{"Groceries"});
    EXPECT_EQ(texts(clone, d), V{"Groceries"});
  }
  EXPECT_FALSE(mobrin::modal_dialog_open);
}

// The window opens on day 7 and the click goes to day 20, so a view date or shading that moved in
// spite of the refused paste would be noticed.
TEST_P(ClickFlows, PasteWithNothingCopiedShowsThePopupAndKeepsTheShading) {
  auto main = window_on("3/7/2025");
  const std::string shaded = main->prior_shaded_day;
  auto seen = std::make_shared<std::vector<SeenBox>>();
  testsupport::answer_message_boxes(".", {"ok"}, seen);
  const V lines = stdout_lines([&] { right_click(frame_of(main, 20), 50, 50); });
  // Day 1 sits in cell 6 this month, so day 20 is traced as cell 25.
  EXPECT_EQ(lines, V{"Got Day RightClick " + std::to_string(main->viewdate.day_to_index(20))});
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].title, "Mobrin: no event to paste");
  EXPECT_EQ((*seen)[0].message, "Please cut/copy before paste");
  EXPECT_EQ(main->viewdate.day(), 7);
  EXPECT_EQ(main->prior_shaded_day, shaded);
  EXPECT_EQ(mobrin::EventsTable.count(Edate(3, 20, 2025)), 0u);
}

// Goes through the ways out of the day list: opening an event, the actions popup, and Create.
// Handlers for the dialogs that follow are queued together before the click, because one click
// runs the whole chain.
TEST_P(ClickFlows, DayListOpensEventsPopupAndCreate) {
  auto main = window_on("3/1/2025");
  // A left click on an item opens that event; the guard stays set meanwhile.
  bool guard_during_edit = false;
  when_dialog(SELECT, [](const std::string& d) {
    tk::Interp& in = tk::Interp::current();
    const std::string lb = testsupport::find_widget(d, "Listbox", "");
    ASSERT_NE(lb, "");
    EXPECT_EQ(in.call({lb, "get", 0, "end"}), "Groceries Standup Review");
    // Items count from 0, so index 1 is Standup. The first two numbers of the box are its left and
    // top edge, and two pixels more lands inside the item.
    const std::string bbox = in.call({lb, "bbox", 1});
    std::istringstream xy(bbox);
    int x = 0, y = 0;
    xy >> x >> y;
    left_click(lb, x + 2, y + 2);
  });
  when_dialog(EDIT, [&](const std::string& d) {
    guard_during_edit = mobrin::modal_dialog_open;
    EXPECT_EQ(get(summary_of(d)), "Standup");
    // The list must already be closed when the event's dialog opens, yet the guard stays set
    // across the change from one to the other.
    EXPECT_TRUE(testsupport::find_toplevel(SELECT).empty());
    press(d, "Cancel");
  });
  V lines = stdout_lines([&] { act_on(label_of(main, 12)); });
  EXPECT_TRUE(contains(lines, "Got DayNum LeftClick " + std::to_string(main->viewdate.day_to_index(12))));
  EXPECT_TRUE(guard_during_edit);
  EXPECT_FALSE(mobrin::modal_dialog_open);

  // A right click opens the actions popup at the pointer; Open there is not dropped.
  when_dialog(SELECT, [](const std::string& d) {
    const std::string lb = testsupport::find_widget(d, "Listbox", "");
    // The first pair is the pointer's place on the screen, where the popup is expected; the second
    // is the position inside the listbox.
    right_click(lb, 420, 310, 5, 200);  // below the last item: the last item
  });
  when_dialog(ACTIONS, [](const std::string& d) {
    tk::Interp& in = tk::Interp::current();
    EXPECT_EQ(in.call({"winfo", "rootx", d}), "420");
    EXPECT_EQ(in.call({"winfo", "rooty", d}), "310");
    EXPECT_EQ(cget(d + ".message", "-text"), "For \"Review\"");
    pick_menu(d + ".action", "Open");
  });
  bool guard_during_open = false;
  when_dialog(EDIT, [&](const std::string& d) {
    guard_during_open = mobrin::modal_dialog_open;
    EXPECT_TRUE(testsupport::find_toplevel(ACTIONS).empty());
    EXPECT_EQ(get(summary_of(d)), "Review");
    press(d, "Cancel");
  });
  lines = stdout_lines([&] { act_on(label_of(main, 12)); });
  EXPECT_TRUE(contains(lines, "Got Event LeftClick"));
  // Open takes the same path as a click on an entry. It must be let through even though the guard
  // is set, while a click from outside would be dropped.
  EXPECT_FALSE(contains(lines, "Spurious Event LeftClick"));
  EXPECT_TRUE(guard_during_open);
  EXPECT_FALSE(mobrin::modal_dialog_open);

  // Create from the list: the default calendar, even with an event copied.
  mobrin::CopiedEvent = standup;
  when_dialog(SELECT, [](const std::string& d) { press(d, "Create"); });
  when_dialog(CREATE, [](const std::string& d) {
    EXPECT_EQ(get(summary_of(d)), "Enter...");
    // Standup belongs to work.ics, so seeing home.ics here shows that the copied event has no
    // influence on Create.
    EXPECT_EQ(cget(calendar_of(d), "-text"), "home.ics");
    press(d, "Cancel");
  });
  stdout_lines([&] { act_on(label_of(main, 12)); });

  // A day number without events opens Create directly.
  when_dialog(CREATE, [](const std::string& d) { press(d, "Cancel"); });
  lines = stdout_lines([&] { act_on(label_of(main, 13)); });
  EXPECT_TRUE(testsupport::find_toplevel(SELECT).empty());
  EXPECT_FALSE(mobrin::modal_dialog_open);
  EXPECT_TRUE(callback_errors.empty());
}

// Cells outside the month still print their trace but must not open a dialog, move the shading or
// leave the guard set.
TEST_P(ClickFlows, ActionClickOnABlackCellOnlyTraces) {
  auto main = window_on("3/1/2025");  // March 2025 starts on a Saturday: cells 0-5 are black
  const std::string shaded = main->prior_shaded_day;
  V lines = stdout_lines([&] {
    // daywidgets is indexed by cell and not by day, so 2 and 3 both fall in the black cells before
    // 1 March.
    act_on(main->daywidgets[2].frame);
    act_on(main->daywidgets[3].label);
  });
  EXPECT_EQ(lines, (V{"Got Day LeftClick 2", "Got DayNum LeftClick 3"}));
  // The main window is not counted among the toplevels, so an empty list means no dialog is open.
  EXPECT_TRUE(testsupport::all_toplevels().empty());
  EXPECT_EQ(main->prior_shaded_day, shaded);
  EXPECT_FALSE(mobrin::modal_dialog_open);
  // A later click on a day of the month works.
  when_dialog(CREATE, [](const std::string& d) { press(d, "Cancel"); });
  lines = stdout_lines([&] { act_on(frame_of(main, 3)); });
  EXPECT_EQ(lines, V{"Got Day LeftClick " + std::to_string(main->viewdate.day_to_index(3))});
  EXPECT_FALSE(mobrin::modal_dialog_open);
}

// Sends clicks of four kinds to two windows from inside a running Create dialog. The bound scripts
// are run directly, so the guard itself is tested whatever Tk's grab would let through.
TEST_P(ClickFlows, ClicksReachingAWindowWhileADialogRunsAreDropped) {
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  when_dialog(CREATE, [&](const std::string& d) {
    run_binding(frame_of(clone, 20), action_sequence(), frame_of(clone, 20));
    run_binding(label_of(main, 12), action_sequence(), label_of(main, 12));
    const std::string e = entry_of(clone, standup);
    run_binding(entry_tag(e), action_sequence(), e);
    run_binding(entry_tag(e), "<Button-3>", e);
    EXPECT_EQ(testsupport::find_toplevel(EDIT), "");
    press(d, "Cancel");
  });
  const V lines = stdout_lines([&] { act_on(frame_of(main, 20)); });
  const std::string cell = std::to_string(main->viewdate.day_to_index(20));
  // One handled click comes first, then the dropped ones in the order the handler sent them. None
  // of those prints a "Got" line, so the guard is checked before the normal trace.
  EXPECT_EQ(lines, (V{"Got Day LeftClick " + cell, "Spurious Day LeftClick",
                      "Spurious DayNum LeftClick", "Spurious Event LeftClick",
                      "Spurious Event RightClick"}));
  EXPECT_FALSE(mobrin::modal_dialog_open);
}

// An error during construction must undo what was done so far: the guard, the window and the grab.
// Any of them left behind would keep later clicks from working.
TEST_P(ClickFlows, ADialogThatFailsLeavesLaterClicksWorking) {
  auto main = window_on("3/1/2025");
  tk::Interp& in = tk::Interp::current();
  // The description's text widget cannot be made: the Create dialog fails
  // half-way through its construction.
  in.call({"rename", "text", "mobrin_test_real_text"});
  in.call({"proc", "text", "args", "error {no text widgets today}"});
  stdout_lines([&] { act_on(frame_of(main, 20)); });
  // Renaming to an empty name deletes the procedure. That must come first, because Tcl refuses to
  // rename a command to a name still in use.
  in.call({"rename", "text", ""});
  in.call({"rename", "mobrin_test_real_text", "text"});
  // The error must be reported exactly once, neither swallowed nor repeated while cleaning up.
  ASSERT_EQ(callback_errors.size(), 1u);
  EXPECT_NE(callback_errors[0].find("no text widgets today"), std::string::npos);
  EXPECT_FALSE(mobrin::modal_dialog_open);
  EXPECT_TRUE(testsupport::all_toplevels().empty());  // the half-built dialog is gone
  EXPECT_EQ(in.call({"grab", "current"}), "");

  when_dialog(CREATE, [](const std::string& d) {
    set_text(summary_of(d), "after the failure");
    press(d, "Create");
  });
  stdout_lines([&] { act_on(frame_of(main, 20)); });
  EXPECT_EQ(texts(main, 20), V{"after the failure"});
  EXPECT_FALSE(mobrin::modal_dialog_open);
}

// Takes each awkward string through creation, editing, the popup and the day list. One wrong level
// of Tcl quoting in any of them would change the text or run it.
TEST_P(ClickFlows, HostileTextShowsAndSavesLiterally) {
  const std::string marker =
      (std::filesystem::temp_directory_path() / ("mobrin-ran-" + std::to_string(::getpid()))).string();
  const V hostile = {"[exec touch " + marker + "]", "$x $env(HOME)", "{", "}{ \"",
                     "%W %X", "\\", "a;b,c\\n"};
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  tk::Interp& in = tk::Interp::current();
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    // Seven strings fill days 14 to 20, all empty before, so each day must end up with a single
    // event.
    const int dayno = 14 + static_cast<int>(i);
    const std::string& text = hostile[i];
    when_dialog(CREATE, [&](const std::string& d) {
      set_text(summary_of(d), text);
      set_text(description_of(d), text);
      set_text(category_of(d), text);
      press(d, "Create");
    });
    stdout_lines([&] { act_on(frame_of(main, dayno)); });
    in.update();
    const auto& day = mobrin::EventsTable.at(Edate(3, dayno, 2025));
    ASSERT_EQ(day.size(), 1u) << text;
    const EventDataPtr r = day.begin()->second;
    EXPECT_EQ(r->summary, text);
    // The typed description has no newline at its end, and storing it adds one, which the Edit
    // form then shows.
    EXPECT_EQ(r->description, text + "\n");
    EXPECT_EQ(r->category, text);
    EXPECT_EQ(texts(clone, dayno), V{text});

    // View/Edit, the actions popup and the day list show it as it is.
    when_dialog(EDIT, [&](const std::string& d) {
      EXPECT_EQ(get(summary_of(d)), text);
      EXPECT_EQ(text_of(description_of(d)), text + "\n");  // as stored, with its newline
      EXPECT_EQ(get(category_of(d)), text);
      set_text(summary_of(d), text + text);
      press(d, "Update");
    });
    stdout_lines([&] { act_on(entry_of(main, r)); });
    EXPECT_EQ(r->summary, text + text);
    EXPECT_EQ(testsupport::entry_text(entry_of(clone, r)), text + text);
    when_dialog(ACTIONS, [&](const std::string& d) {
      EXPECT_EQ(cget(d + ".message", "-text"), "For \"" + text + text + "\"");
      pick_menu(d + ".action", "Cancel");
    });
    stdout_lines([&] { right_click(entry_of(main, r), 200, 200); });
    when_dialog(SELECT, [&](const std::string& d) {
      const std::string lb = testsupport::find_widget(d, "Listbox", "");
      // Asking for a single index returns the raw item; a range would be formatted as a list and
      // add quoting to braces or backslashes.
      EXPECT_EQ(in.call({lb, "get", 0}), text + text);
      press(d, "Cancel");
    });
    stdout_lines([&] { act_on(label_of(main, dayno)); });
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_TRUE(callback_errors.empty());
}

// Runs each ClickFlows test once per style, with the value passed on as the clickmode setting.
INSTANTIATE_TEST_SUITE_P(BothStyles, ClickFlows, ::testing::Values("mouse", "touch"));

// Has no parameter and loads no calendars by itself, so each test starts by loading just the
// events it needs.
class ClickFlowsMouse : public testsupport::DialogTest {};

// Commits a summary in place, without a dialog. The blanks and brackets must reach the record,
// three windows and the calendar text unchanged.
TEST_F(ClickFlowsMouse, ReturnInAnEntryUpdatesEveryOtherWindowAndMarksTheCalendar) {
  load("work.ics", {{"w-1", "20250312", "Standup", "work", ""}});
  const EventDataPtr r = stored(Edate(3, 12, 2025), "w-1");
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  auto clone2 = window_on("3/9/2025", true);
  const std::string before = written_event("work.ics", "w-1");
  const std::string e = entry_of(clone, r);
  const std::string shaded = main->prior_shaded_day;
  set_text(e, "  [exec x] ");
  const V lines = stdout_lines([&] { press_return(e); });
  EXPECT_EQ(lines, V{"Got Event Return"});
  EXPECT_EQ(r->summary, "  [exec x] ");  // as typed, not trimmed
  for (const auto& w : {main, clone, clone2}) EXPECT_EQ(texts(w, 12), V{"  [exec x] "});
  EXPECT_TRUE(dirty("work.ics"));
  const std::string after = written_event("work.ics", "w-1");
  EXPECT_NE(after.find("SUMMARY:  [exec x] "), std::string::npos) << after;
  // A commit with Return keeps the stamp, whereas Update in the dialog replaces it.
  EXPECT_NE(after.find("DTSTAMP:20240101T090000"), std::string::npos) << after;  // kept
  EXPECT_EQ(main->prior_shaded_day, shaded);
  EXPECT_TRUE(testsupport::all_toplevels().size() == 2u);  // the two clones, no dialog
}

// Creates and pastes events while the clock stands still, so uniqueness cannot come from the time.
TEST_F(ClickFlowsMouse, NewUidsDifferWithinOneSecondAndFromLoadedOnes) {
  const auto clock = mobrin::set_clock_source([] { return std::time_t(1741780800); });
  const std::string same_second = mobrin::icalendar_unique_id();
  // The generated uid is loaded as an existing event on day 12, outside the days counted below.
  load("work.ics", {{same_second, "20250312", "Loaded", "", ""}});
  auto main = window_on("3/1/2025");
  std::set<std::string> uids{same_second};
  for (int dayno : {3, 4}) {
    when_dialog(CREATE, [](const std::string& d) { press(d, "Create"); });
    stdout_lines([&] { double_click(frame_of(main, dayno)); });
  }
  // The copied event is set directly, which skips the actions popup and leaves the paste as the
  // part under test.
  mobrin::CopiedEvent = mobrin::EventsTable.at(Edate(3, 3, 2025)).begin()->second;
  // Day 5 comes twice so that two pasted events share one day. With equal uids the second could
  // not stand beside the first in a table keyed by uid.
  for (int dayno : {5, 5, 6}) {
    when_dialog(PASTE, [](const std::string& d) { press(d, "Create"); });
    stdout_lines([&] { right_click(frame_of(main, dayno), 10, 10); });
  }
  mobrin::set_clock_source(clock);
  std::size_t made = 0;
  for (int dayno : {3, 4, 5, 6})
    for (const auto& item : mobrin::EventsTable.at(Edate(3, dayno, 2025))) {
      ++made;
      // A failed insert means the uid was already seen, either loaded or made earlier in this
      // test.
      EXPECT_TRUE(uids.insert(item.second->uid).second) << item.second->uid;
      EXPECT_EQ(item.first, item.second->uid);
      EXPECT_NE(entry_of(main, item.second), "");
    }
  // Two created events and three pasted ones make five, so none has replaced another.
  EXPECT_EQ(made, 5u);
}

}  // namespace
