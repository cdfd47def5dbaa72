// Creating, cancelling, viewing/updating and deleting events by clicks on
// month windows in both click styles, hostile text through every dialog,
// the in-place summary edit, and uids made within one second.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "gui/quit_sequence.h"
#include "store/identifiers.h"

#include "click_flows.h"

namespace clickflows {
namespace {

// Drives month windows with simulated clicks and checks that the event table, the entry widgets,
// the calendar text and the dirty marks agree afterwards. A test queues a handler for a dialog
// title with when_dialog and then clicks; the handler fills the form and presses a button while
// the click is still in progress, so the checks after the click see the finished result.
// CreateEdit tests take their click style from the ClickFlows parameter, while MouseStyle tests
// load their own calendar and double-click directly. The modal_dialog_open flag is shared by the
// windows and has to be false again once a dialog has ended.
class CreateEdit : public ClickFlows {};

// Three windows separate the cases: two show March and must both gain the entry, while the April
// one must not.
TEST_P(CreateEdit, CreateOnADayAddsTheEntryAtTheBottomInEveryWindowOfThatMonth) {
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
  // The traced number is the grid cell, not the day. March 2025 starts on a Saturday, so day 1
  // sits in cell 6 and day 12 in cell 17.
  EXPECT_EQ(lines, (V{"Got Day LeftClick " + std::to_string(cell), "Adding: Dentist"}));
  EXPECT_FALSE(mobrin::modal_dialog_open);

  const auto& day = mobrin::EventsTable.at(Edate(3, 12, 2025));
  // Standup, Review and Groceries are already on this day, so one creation makes four. The
  // assertion stops the test before the last record is read from a day of the wrong size.
  ASSERT_EQ(day.size(), 4u);
  const EventDataPtr record = std::prev(day.end())->second;
  EXPECT_EQ(record->summary, "Dentist");
  // The form was given two newlines at the end; the stored description keeps exactly one.
  EXPECT_EQ(record->description, "bring card\n");
  EXPECT_EQ(record->calendar, "home.ics");
  EXPECT_TRUE(dirty("home.ics"));
  EXPECT_FALSE(dirty("work.ics"));
  // written_event gives an empty string for an event the calendar does not contain, so any text
  // here shows that the new record reached home.ics.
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

// Cancel is pressed twice in the first dialog but may ask just once: the summary with a blank
// added counts as changed, the restored one does not, even though the description still holds
// three newlines.
TEST_P(CreateEdit, CancelAsksOnlyWhenTheNormalisedInputsChanged) {
  auto main = window_on("3/1/2025");
  auto seen = std::make_shared<std::vector<SeenBox>>();
  bool still_open_after_no = false;
  when_dialog(CREATE, [&, seen](const std::string& d) {
    // Typed and taken back, newlines added at the end: no change.
    set_text(summary_of(d), "Enter...x");
    set_text(summary_of(d), "Enter...");
    set_text(description_of(d), "\n\n\n");
    // The answer has to be queued before Cancel is pressed, because the question appears while
    // that press is being handled.
    testsupport::answer_message_boxes(d, {"no"}, seen);
    set_text(summary_of(d), "Enter... ");  // a blank is a change
    press(d, "Cancel");
    still_open_after_no = tk::Interp::current().exists(d);
    EXPECT_EQ(get(summary_of(d)), "Enter... ");  // the edits stay
    set_text(summary_of(d), "Enter...");
    press(d, "Cancel");  // back to the start: closes without a question
  });
  stdout_lines([&] { act_on(frame_of(main, 20)); });
  EXPECT_TRUE(still_open_after_no);
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].title, "Verify Mobrin edits cancel");
  EXPECT_EQ((*seen)[0].message, "Inputs have changed: cancel edits anyhow?");
  // The count is taken on the table of days, so it also shows that the cancelled dialog left no
  // empty entry behind for 20 March.
  EXPECT_EQ(mobrin::EventsTable.count(Edate(3, 20, 2025)), 0u);

  // A changed calendar is a change too; Yes drops the edits.
  seen->clear();
  when_dialog(CREATE, [&, seen](const std::string& d) {
    // The form starts on home.ics, the first calendar in sorted order, so picking work.ics is a
    // real change although no text was typed.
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

// Edits one event through the dialog and compares three places: the record in memory, its entry in
// two windows, and the calendar text. The clone opens on day 5 so that its shading can be told
// apart from that of the clicked window.
TEST_P(CreateEdit, ViewEditUpdateChangesTextAndColoursEverywhereAndKeepsOtherProperties) {
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/5/2025", true);
  const std::string before = written_event("work.ics", "w-1");
  // The old stamp must be present before the edit; otherwise its absence afterwards would prove
  // nothing.
  ASSERT_NE(before.find("DTSTAMP:20240101T090000"), std::string::npos);
  when_dialog(EDIT, [&](const std::string& d) {
    EXPECT_EQ(get(summary_of(d)), "Standup");
    EXPECT_EQ(text_of(description_of(d)), "Daily\nroom 4");
    EXPECT_EQ(get(category_of(d)), "work");
    EXPECT_EQ(cget(calendar_of(d), "-text"), "work.ics");
    set_text(summary_of(d), "Standup moved");
    pick_menu(category_menu_of(d), "holiday");
    EXPECT_EQ(get(category_of(d)), "holiday");
    press(d, "Update");
  });
  const V lines = stdout_lines([&] { act_on(entry_of(main, standup)); });
  EXPECT_TRUE(contains(lines, "Got Event LeftClick"));
  EXPECT_EQ(standup->summary, "Standup moved");
  EXPECT_EQ(standup->category, "holiday");
  // The loaded description had no newline at its end. Update stores the text read from the form
  // with one added, even though the handler never touched that field.
  EXPECT_EQ(standup->description, "Daily\nroom 4\n");
  EXPECT_EQ(stored(Edate(3, 12, 2025), "w-1"), standup);  // the same record, changed in place
  for (const auto& w : {main, clone}) {
    const std::string e = entry_of(w, standup);
    ASSERT_NE(e, "");
    EXPECT_EQ(testsupport::entry_text(e), "Standup moved");
    EXPECT_EQ(testsupport::rgb(cget(e, "-background")), testsupport::rgb("darkgreen"));
    EXPECT_EQ(testsupport::rgb(cget(e, "-foreground")), testsupport::rgb("white"));
  }
  EXPECT_EQ(main->prior_shaded_day, frame_of(main, 12));
  EXPECT_EQ(clone->prior_shaded_day, frame_of(clone, 5));  // only the clicked window shades
  EXPECT_TRUE(dirty("work.ics"));
  const std::string after = written_event("work.ics", "w-1");
  EXPECT_NE(after.find("SUMMARY:Standup moved"), std::string::npos) << after;
  EXPECT_NE(after.find("CATEGORIES:holiday"), std::string::npos) << after;
  // LOCATION and CREATED have no part in the handler's edits. They must survive, which means that
  // Update may not rebuild the event from the form's fields alone.
  EXPECT_NE(after.find("LOCATION:Room 7"), std::string::npos) << after;
  EXPECT_NE(after.find("CREATED:20240101T080000"), std::string::npos) << after;
  EXPECT_NE(after.find("DTSTART;VALUE=DATE:20250312"), std::string::npos) << after;
  // Update replaces the stamp: the old value is gone, yet a DTSTAMP property must still be there.
  EXPECT_EQ(after.find("DTSTAMP:20240101T090000"), std::string::npos) << after;
  EXPECT_NE(after.find("DTSTAMP:"), std::string::npos) << after;
  // The word a double click selected is deselected once Tk is idle.
  tk::Interp::current().update();
  EXPECT_EQ(tk::Interp::current().call({entry_of(main, standup), "selection", "present"}), "0");
  EXPECT_FALSE(mobrin::modal_dialog_open);
}

// Groceries is the one event in home.ics, so this also covers a calendar left without events. It
// must still be marked dirty, or the removal would not be known as a change to save.
TEST_P(CreateEdit, DeleteRemovesTheEventFromEveryWindowAndTheStore) {
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  when_dialog(EDIT, [](const std::string& d) { press(d, "Delete"); });
  stdout_lines([&] { act_on(entry_of(main, groceries)); });
  EXPECT_EQ(texts(main, 12), (V{"Standup", "Review"}));
  EXPECT_EQ(texts(clone, 12), (V{"Standup", "Review"}));
  EXPECT_EQ(stored(Edate(3, 12, 2025), "h-1"), nullptr);
  EXPECT_EQ(written_event("home.ics", "h-1"), "");
  EXPECT_TRUE(dirty("home.ics"));
  EXPECT_FALSE(mobrin::modal_dialog_open);
  EXPECT_TRUE(callback_errors.empty());
}

TEST_P(CreateEdit, HostileTextShowsAndSavesLiterally) {
  // The file at this path would exist if the bracketed text were ever run as a Tcl command. The
  // process id keeps parallel test runs from sharing it.
  const std::string marker =
      (std::filesystem::temp_directory_path() / ("mobrin-ran-" + std::to_string(::getpid()))).string();
  // These strings hold what Tcl, Tk bindings or iCalendar text treat specially: command and
  // variable substitution, unbalanced braces and quotes, percent fields, a lone backslash, and
  // separators with a literal backslash and n.
  const V hostile = {"[exec touch " + marker + "]", "$x $env(HOME)", "{", "}{ \"",
                     "%W %X", "\\", "a;b,c\\n"};
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  tk::Interp& in = tk::Interp::current();
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    // Each string gets a day of its own, from 14 for the first to 20 for the seventh, so a day
    // holds one event and the checks need no search.
    const int dayno = 14 + static_cast<int>(i);
    const std::string& text = hostile[i];
    when_dialog(CREATE, [&](const std::string& d) {
      set_text(summary_of(d), text);
      set_text(description_of(d), text);
      set_text(category_of(d), text);
      press(d, "Create");
    });
    stdout_lines([&] { act_on(frame_of(main, dayno)); });
    // Lets Tk work off pending callbacks, so a script that was put off until idle time would also
    // have run before the checks.
    in.update();
    const auto& day = mobrin::EventsTable.at(Edate(3, dayno, 2025));
    ASSERT_EQ(day.size(), 1u) << text;
    const EventDataPtr r = day.begin()->second;
    EXPECT_EQ(r->summary, text);
    EXPECT_EQ(r->description, text + "\n");
    EXPECT_EQ(r->category, text);
    EXPECT_EQ(texts(clone, dayno), V{text});

    // View/Edit, the actions popup and the day list show it as it is.
    when_dialog(EDIT, [&](const std::string& d) {
      EXPECT_EQ(get(summary_of(d)), text);
      EXPECT_EQ(text_of(description_of(d)), text + "\n");  // as stored, with its newline
      EXPECT_EQ(get(category_of(d)), text);
      // Doubling the text changes the summary while keeping it awkward: a single brace becomes
      // two, and the lone backslash becomes a pair.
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
      // With one index the listbox returns the item itself. A range would come back as a Tcl list,
      // whose quoting would alter these strings.
      EXPECT_EQ(in.call({lb, "get", 0}), text + text);
      press(d, "Cancel");
    });
    stdout_lines([&] { act_on(label_of(main, dayno)); });
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_TRUE(callback_errors.empty());
}

INSTANTIATE_TEST_SUITE_P(BothStyles, CreateEdit, ::testing::Values("mouse", "touch"));

class MouseStyle : public testsupport::DialogTest {};

// The edit is typed into a clone, so the main window and the second clone can get the new text
// only by being updated from it.
TEST_F(MouseStyle, ReturnInAnEntryUpdatesEveryOtherWindowAndMarksTheCalendar) {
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
  // Unlike Update in the dialog, a summary committed with Return leaves the old stamp in place.
  EXPECT_NE(after.find("DTSTAMP:20240101T090000"), std::string::npos) << after;  // kept
  EXPECT_EQ(main->prior_shaded_day, shaded);
  EXPECT_TRUE(testsupport::all_toplevels().size() == 2u);  // the two clones, no dialog
}

TEST_F(MouseStyle, NewUidsDifferWithinOneSecondAndFromLoadedOnes) {
  // With the clock held still, time alone cannot tell two uids apart. The call returns the
  // previous source, which is put back below.
  const auto clock = mobrin::set_clock_source([] { return std::time_t(1741780800); });
  const std::string same_second = mobrin::icalendar_unique_id();
  // The uid just made comes back as a loaded event, so the new events must avoid it as well as
  // each other.
  load("work.ics", {{same_second, "20250312", "Loaded", "", ""}});
  auto main = window_on("3/1/2025");
  std::set<std::string> uids{same_second};
  for (int dayno : {3, 4}) {
    when_dialog(CREATE, [](const std::string& d) { press(d, "Create"); });
    stdout_lines([&] { double_click(frame_of(main, dayno)); });
  }
  mobrin::CopiedEvent = mobrin::EventsTable.at(Edate(3, 3, 2025)).begin()->second;
  for (int dayno : {5, 5, 6}) {
    when_dialog(PASTE, [](const std::string& d) { press(d, "Create"); });
    stdout_lines([&] { right_click(frame_of(main, dayno), 10, 10); });
  }
  mobrin::set_clock_source(clock);
  std::size_t made = 0;
  for (int dayno : {3, 4, 5, 6})
    for (const auto& item : mobrin::EventsTable.at(Edate(3, dayno, 2025))) {
      ++made;
      // The insert fails for a uid already in the set, which starts with the loaded one.
      EXPECT_TRUE(uids.insert(item.second->uid).second) << item.second->uid;
      EXPECT_EQ(item.first, item.second->uid);
      EXPECT_NE(entry_of(main, item.second), "");
    }
  // One event each on days 3, 4 and 6 plus two on day 5 gives five. A repeated uid on day 5 would
  // also show here, since the day's table is keyed by uid.
  EXPECT_EQ(made, 5u);
}


// Closing the main window with a Create dialog open and answering OK to the
// exit question ends the program: the dialog goes, its wait returns, and
// its Create (pressed if it were still there) adds nothing.
TEST_F(MouseStyle, ConfirmedQuitWithACreateDialogOpenEndsItAndAddsNothing) {
  load("work.ics", {{"w-1", "20250312", "Standup", "work", ""}});
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/9/2025", true);
  auto seen = std::make_shared<std::vector<SeenBox>>();
  bool dialog_left_open = false;
  when_dialog(CREATE, [&](const std::string& d) {
    set_text(summary_of(d), "Typed before quitting");
    // The exit question belongs to the main window, so the answer is queued for the root path and
    // not for the dialog.
    testsupport::answer_message_boxes(".", {"ok"}, seen);
    main->onQuit();  // the main window's close button
    tk::Interp& in = tk::Interp::current();
    dialog_left_open = in.exists(d);
    // What the user did next when the dialog stayed.
    if (dialog_left_open) press(d, "Create");
  });
  // The quit happens inside this click, so the captured lines hold its trace as well as anything
  // Create might have printed.
  const V lines = stdout_lines([&] { double_click(frame_of(main, 4)); });
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].title, "Verify Mobrin exit");
  EXPECT_FALSE(dialog_left_open) << "the Create dialog outlived the confirmed quit";
  EXPECT_TRUE(contains(lines, "exit"));
  EXPECT_FALSE(contains(lines, "Adding: Typed before quitting"));
  EXPECT_FALSE(mobrin::EventsTable.contains(Edate(3, 4, 2025)));
  EXPECT_FALSE(dirty("work.ics"));
  EXPECT_TRUE(mobrin::quit_confirmed());
  EXPECT_FALSE(tk::Interp::current().exists(clone->root)) << "a clone outlived the quit";
}

}  // namespace
}  // namespace clickflows
