// Copy, cut and paste by clicks on month windows in both click styles, a
// paste with nothing copied, and the day event list with its actions.
#include <gtest/gtest.h>

#include <set>

#include "click_flows.h"

namespace clickflows {
namespace {

// Adds nothing to the fixture; the separate name gives these cases a suite of their own, run once
// for each click style listed at the end.
class CopyPaste : public ClickFlows {};

TEST_P(CopyPaste, CopyThenEditThenPasteShowsTheRecordAtPasteTime) {
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  pick_action(main, standup, "Copy");
  // The copy is the stored record itself, not a snapshot. That is why the edits made below, after
  // the copy, must turn up in the paste.
  EXPECT_EQ(mobrin::CopiedEvent, standup);
  EXPECT_EQ(texts(main, 12), (V{"Groceries", "Standup", "Review"}));  // Copy moves nothing

  // After the copy: a new category through View/Edit, and in mouse mode a
  // summary edited in place and committed with Return.
  when_dialog(EDIT, [](const std::string& d) {
    set_text(category_of(d), "Birthday");
    press(d, "Update");
  });
  // The edit goes through the other window than the copy did, so the pasted category cannot come
  // from state held by the window that copied.
  stdout_lines([&] { act_on(entry_of(clone, standup)); });
  std::string summary = "Standup";
  // Touch mode skips the in-place edit, so there the summary stays "Standup" and only the category
  // differs from the time of the copy.
  if (mouse()) {
    const std::string e = entry_of(main, standup);
    set_text(e, "Standup (room 9)");
    stdout_lines([&] { press_return(e); });
    summary = "Standup (room 9)";
  }
  paste_on(main, 20, summary, "Birthday", "work.ics");
  const auto& day = mobrin::EventsTable.at(Edate(3, 20, 2025));
  // Fatal on purpose: begin() on an empty day must not be dereferenced below.
  ASSERT_EQ(day.size(), 1u);
  const EventDataPtr pasted = day.begin()->second;
  EXPECT_NE(pasted, standup);
  // A paste makes a second record with its own uid, so the copied w-1 and the new event can live
  // side by side in work.ics.
  EXPECT_NE(pasted->uid, "w-1");
  EXPECT_EQ(pasted->summary, summary);
  EXPECT_EQ(pasted->category, "Birthday");
  EXPECT_EQ(pasted->calendar, "work.ics");
  EXPECT_EQ(texts(main, 20), V{summary});
  EXPECT_EQ(texts(clone, 20), V{summary});
  EXPECT_EQ(mobrin::CopiedEvent, standup);  // a paste leaves the copied event as it was
  EXPECT_EQ(standup->summary, summary);
  EXPECT_EQ(written_event("work.ics", pasted->uid).find("LOCATION"), std::string::npos);
}

TEST_P(CopyPaste, CutThenPasteTwiceMakesTwoNewEvents) {
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  pick_action(main, groceries, "Cut");
  EXPECT_EQ(mobrin::CopiedEvent, groceries);
  EXPECT_EQ(texts(main, 12), (V{"Standup", "Review"}));
  EXPECT_EQ(texts(clone, 12), (V{"Standup", "Review"}));
  EXPECT_EQ(stored(Edate(3, 12, 2025), "h-1"), nullptr);
  paste_on(main, 21, "Groceries", "", "home.ics");
  paste_on(clone, 22, "Groceries", "", "home.ics");
  // Seeded with the three uids that 12 March started with. insert().second is false for a uid
  // already in the set, so each paste must differ from those three and from the other paste; the
  // set grows from 3 to 5.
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

TEST_P(CopyPaste, PasteWithNothingCopiedShowsThePopupAndKeepsTheShading) {
  // The 7th is neither the clicked 20th nor the 1st used elsewhere, so a click that moved the view
  // date would show in the day check below.
  auto main = window_on("3/7/2025");
  const std::string shaded = main->prior_shaded_day;
  auto seen = std::make_shared<std::vector<SeenBox>>();
  testsupport::answer_message_boxes(".", {"ok"}, seen);
  const V lines = stdout_lines([&] { right_click(frame_of(main, 20), 50, 50); });
  EXPECT_EQ(lines, V{"Got Day RightClick " + std::to_string(main->viewdate.day_to_index(20))});
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].title, "Mobrin: no event to paste");
  EXPECT_EQ((*seen)[0].message, "Please cut/copy before paste");
  EXPECT_EQ(main->viewdate.day(), 7);
  EXPECT_EQ(main->prior_shaded_day, shaded);
  // count() looks the day up without adding it, whereas at() would throw here.
  EXPECT_EQ(mobrin::EventsTable.count(Edate(3, 20, 2025)), 0u);
}

TEST_P(CopyPaste, DayListOpensEventsPopupAndCreate) {
  auto main = window_on("3/1/2025");
  // A left click on an item opens that event; the guard stays set meanwhile.
  bool guard_during_edit = false;
  // Steps are registered before the click because the dialogs run inside act_on, which returns
  // only when they are closed.
  when_dialog(SELECT, [](const std::string& d) {
    tk::Interp& in = tk::Interp::current();
    const std::string lb = testsupport::find_widget(d, "Listbox", "");
    // Inside a lambda a fatal failure leaves only the lambda, not the test.
    ASSERT_NE(lb, "");
    EXPECT_EQ(in.call({lb, "get", 0, "end"}), "Groceries Standup Review");
    // bbox gives x, y, width and height of item 1 within the listbox; two pixels in from its
    // corner hits "Standup".
    const std::string bbox = in.call({lb, "bbox", 1});
    std::istringstream xy(bbox);
    int x = 0, y = 0;
    xy >> x >> y;
    left_click(lb, x + 2, y + 2);
  });
  when_dialog(EDIT, [&](const std::string& d) {
    guard_during_edit = mobrin::modal_dialog_open;
    EXPECT_EQ(get(summary_of(d)), "Standup");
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
    // 420 and 310 are the pointer position the popup must open at, checked in the next step; 5 and
    // 200 are the place within the listbox.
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
  // The guard is already set by the click on the day number, and a click dropped for that reason
  // prints a "Spurious" line. Open must get through all the same.
  EXPECT_FALSE(contains(lines, "Spurious Event LeftClick"));
  EXPECT_TRUE(guard_during_open);
  EXPECT_FALSE(mobrin::modal_dialog_open);

  // Create from the list: the default calendar, even with an event copied.
  mobrin::CopiedEvent = standup;
  when_dialog(SELECT, [](const std::string& d) { press(d, "Create"); });
  when_dialog(CREATE, [](const std::string& d) {
    EXPECT_EQ(get(summary_of(d)), "Enter...");
    // The copied event is "Standup" in work.ics, so either value would show here if Create took
    // anything from it.
    EXPECT_EQ(cget(calendar_of(d), "-text"), "home.ics");
    press(d, "Cancel");
  });
  stdout_lines([&] { act_on(label_of(main, 12)); });

  // A day number without events opens Create directly.
  when_dialog(CREATE, [](const std::string& d) { press(d, "Cancel"); });
  lines = stdout_lines([&] { act_on(label_of(main, 13)); });
  EXPECT_TRUE(testsupport::find_toplevel(SELECT).empty());
  EXPECT_FALSE(mobrin::modal_dialog_open);
  // Errors raised in Tk callbacks are collected here rather than thrown into the test, so they
  // need a check of their own.
  EXPECT_TRUE(callback_errors.empty());
}

// Values are numbered in order: each test runs as /0 with "mouse" and as /1 with "touch".
INSTANTIATE_TEST_SUITE_P(BothStyles, CopyPaste, ::testing::Values("mouse", "touch"));

}  // namespace
}  // namespace clickflows
