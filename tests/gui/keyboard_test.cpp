// The month window without the mouse, with the real Tk under Xvfb: the
// arrows walk the days across month edges, Return and Control-n open the
// shaded day, Tab walks its events, Return opens one and Delete deletes it
// (undone to its bytes by the notice's Undo), keys typed into an entry stay
// the entry's, and every dialog takes Return and Escape.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui/click_state.h"
#include "gui/month_window.h"
#include "ical/write.h"
#include "store/load.h"
#include "store/tables.h"
#include "store/undo_history.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"
#include "support/gui_fixture.h"

using mobrin::Edate;
using mobrin::Value;
using testsupport::stdout_lines;
using testsupport::when_dialog;
using V = std::vector<std::string>;

namespace {

const std::string CREATE = "Mobrin 3.0 - Create Event";
const std::string EDIT = "Mobrin 3.0 - View/Edit Event";
const std::string SELECT = "Mobrin 3.0 - Select Event";

class KeyboardTest : public testsupport::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    mobrin::undo_history() = mobrin::UndoHistory();
    settings(true);
    load("work.ics", {{"w-1", "20250312", "Standup", "work", "Daily\\n"},
                      {"w-2", "20250312", "Review", "", ""},
                      {"w-3", "20250331", "Month end", "", ""}});
  }
  void TearDown() override {
    mobrin::undo_history().stop_recording();
    mobrin::undo_history() = mobrin::UndoHistory();
    DialogTest::TearDown();
  }
  static void settings(bool keyboard) {
    Value::Mapping base = testsupport::dialog_settings();
    base.emplace_back("undo", Value(true));
    base.emplace_back("keyboard", Value(keyboard));
    testsupport::use_settings({}, std::move(base));
  }
  static std::string calendar_file() { return ical::serialize(**mobrin::CalendarsTable.find("work.ics")); }
  // A key as a person presses it: to the widget that has the focus.
  // Tk moves its focus once the X server's focus event comes back: the key
  // waits for it, as a person would see the focus before typing.
  void key_in(const std::string& widget, const char* sequence) {
    in().call({"focus", "-force", widget});
    in().update();
    for (int attempt = 0; attempt < 200 && focus() != widget; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      in().update();
    }
    in().call({"event", "generate", widget, sequence});
    in().update();
  }
  std::string focus() { return in().call({"focus"}); }
  static std::string shown_date(const mobrin::MonthWindowPtr& w) {
    return std::to_string(w->viewdate.month()) + "/" + std::to_string(w->viewdate.day()) + "/" +
           std::to_string(w->viewdate.year());
  }
  // Presses `sequence` in the widget with the focus, from inside a dialog step.
  static void key_in_dialog(const std::string& widget, const char* sequence) {
    tk::Interp& tin = tk::Interp::current();
    tin.call({"focus", "-force", widget});
    tin.update();
    tin.call({"event", "generate", widget, sequence});
  }
};

TEST_F(KeyboardTest, LeftAndRightMoveTheShadedDayAndPageAtTheMonthsEdges) {
  struct Case {
    const char* start;
    const char* key;
    const char* lands;
  };
  const Case cases[] = {
      {"3/12/2025", "<Left>", "3/11/2025"},  {"3/12/2025", "<Right>", "3/13/2025"},
      {"3/1/2025", "<Left>", "2/28/2025"},   {"3/31/2025", "<Right>", "4/1/2025"},
      {"3/1/2024", "<Left>", "2/29/2024"},   {"1/1/2025", "<Left>", "12/31/2024"},
      {"12/31/2025", "<Right>", "1/1/2026"},
  };
  auto w = window_on("3/1/2025");
  for (const Case& c : cases) {
    stdout_lines([&] { w->onGoToDate(c.start); });
    stdout_lines([&] { key_in(w->root, c.key); });
    EXPECT_EQ(shown_date(w), c.lands) << c.start << " " << c.key;
    EXPECT_EQ(w->prior_shaded_day, frame_of(w, w->viewdate.day())) << c.start << " " << c.key;
  }
  // The month shown is the new one, with its events.
  stdout_lines([&] { w->onGoToDate("3/31/2025"); });
  stdout_lines([&] { key_in(w->root, "<Right>"); });
  stdout_lines([&] { key_in(w->root, "<Left>"); });
  EXPECT_EQ(texts(w, 31), V{"Month end"});
  // Home goes to today; Up and Down still page.
  stdout_lines([&] { key_in(w->root, "<Home>"); });
  EXPECT_EQ(shown_date(w), testsupport::today_mdy());
  stdout_lines([&] { w->onGoToDate("3/12/2025"); });
  stdout_lines([&] { key_in(w->root, "<Down>"); });
  EXPECT_EQ(shown_date(w), "4/12/2025");
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(KeyboardTest, KeysTypedIntoAnEntryStayTheEntrys) {
  auto w = window_on("3/12/2025");
  // The date entry: Left moves its cursor, not the day; Return goes to the date.
  testsupport::set_text(w->dateentry, "4/2/2025");
  in().call({w->dateentry, "icursor", "end"});
  stdout_lines([&] { key_in(w->dateentry, "<Left>"); });
  stdout_lines([&] { key_in(w->dateentry, "<Home>"); });
  EXPECT_EQ(shown_date(w), "3/12/2025");
  EXPECT_EQ(in().call({w->dateentry, "index", "insert"}), "0");
  stdout_lines([&] { key_in(w->dateentry, "<Return>"); });
  EXPECT_EQ(shown_date(w), "4/2/2025");
  // An event entry being typed in: Right, space and Delete edit the text.
  stdout_lines([&] { w->onGoToDate("3/12/2025"); });
  const std::string entry = entry_of(w, stored(Edate(3, 12, 2025), "w-2"));
  in().call({entry, "icursor", 0});
  for (const char* k : {"<Right>", "<Delete>", "<space>"}) stdout_lines([&] { key_in(entry, k); });
  EXPECT_EQ(testsupport::entry_text(entry), "R view");
  EXPECT_EQ(shown_date(w), "3/12/2025");
  EXPECT_EQ(mobrin::EventsTable.at(Edate(3, 12, 2025)).size(), 2u);
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(KeyboardTest, ReturnOpensTheShadedDayAndEscapeLeavesWithoutAChange) {
  auto w = window_on("3/20/2025");
  const std::string before = calendar_file();
  // An empty day: Create, on that day.
  std::string date_shown;
  when_dialog(CREATE, [&](const std::string& d) {
    date_shown = tk::Interp::current().call({d + ".form.date", "cget", "-text"});
    key_in_dialog(d + ".form.summary", "<Escape>");
  });
  stdout_lines([&] { key_in(w->root, "<Return>"); });
  EXPECT_EQ(date_shown, "03/20/2025");
  EXPECT_TRUE(testsupport::find_toplevel(CREATE).empty());
  // A day with events: its list; Escape closes it too.
  stdout_lines([&] { w->onGoToDate("3/12/2025"); });
  bool listed = false;
  when_dialog(SELECT, [&](const std::string& d) {
    listed = true;
    key_in_dialog(d, "<Escape>");
  });
  stdout_lines([&] { key_in(w->root, "<Return>"); });
  EXPECT_TRUE(listed);
  EXPECT_TRUE(testsupport::find_toplevel(SELECT).empty());
  EXPECT_EQ(calendar_file(), before);
  EXPECT_FALSE(mobrin::modal_dialog_open);
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(KeyboardTest, ReturnPressesTheDefaultButtonExceptInTheDescription) {
  auto w = window_on("3/20/2025");
  std::string description;
  bool open_after_newline = false;
  when_dialog(CREATE, [&](const std::string& d) {
    tk::Interp& tin = tk::Interp::current();
    EXPECT_EQ(tin.call({d + ".toolbar.create", "cget", "-default"}), "active");
    testsupport::set_text(d + ".form.summary", "Dentist");
    testsupport::set_text(d + ".form.desc.text", "bring card");
    tin.call({d + ".form.desc.text", "mark", "set", "insert", "end-1c"});
    key_in_dialog(d + ".form.desc.text", "<Return>");
    tin.update();
    open_after_newline = tin.exists(d);
    description = tin.call({d + ".form.desc.text", "get", "1.0", "end-1c"});
    key_in_dialog(d + ".form.summary", "<Return>");
  });
  stdout_lines([&] { key_in(w->root, "<Control-n>"); });
  EXPECT_TRUE(open_after_newline);
  EXPECT_EQ(description, "bring card\n");
  ASSERT_EQ(mobrin::EventsTable.count(Edate(3, 20, 2025)), 1u);
  ASSERT_EQ(mobrin::EventsTable.at(Edate(3, 20, 2025)).size(), 1u);
  EXPECT_EQ(mobrin::EventsTable.at(Edate(3, 20, 2025)).begin()->second->summary, "Dentist");
  EXPECT_EQ(texts(w, 20), V{"Dentist"});
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(KeyboardTest, TabWalksTheDaysEventsAndReturnOpensTheOneInHand) {
  auto w = window_on("3/12/2025");
  const std::string standup = entry_of(w, stored(Edate(3, 12, 2025), "w-1"));
  const std::string review = entry_of(w, stored(Edate(3, 12, 2025), "w-2"));
  stdout_lines([&] { key_in(w->root, "<Tab>"); });
  EXPECT_EQ(focus(), standup);
  EXPECT_EQ(testsupport::option(standup, "-highlightthickness"), "2");  // a visible ring
  stdout_lines([&] { key_in(focus(), "<Tab>"); });
  EXPECT_EQ(focus(), review);
  EXPECT_NE(testsupport::option(standup, "-highlightthickness"), "2");  // the ring went along
  stdout_lines([&] { key_in(focus(), "<Tab>"); });
  EXPECT_EQ(focus(), standup);  // round again
  stdout_lines([&] { key_in(focus(), "<Shift-Tab>"); });
  EXPECT_EQ(focus(), review);

  // Return opens it in View/Edit; Escape comes back to it, still in hand.
  std::string opened;
  when_dialog(EDIT, [&](const std::string& d) {
    opened = tk::Interp::current().call({d + ".form.summary", "get"});
    key_in_dialog(d + ".form.summary", "<Escape>");
  });
  stdout_lines([&] { key_in(review, "<Return>"); });
  EXPECT_EQ(opened, "Review");
  EXPECT_EQ(testsupport::option(review, "-highlightthickness"), "2");
  // space opens it too, and Return there presses Update.
  when_dialog(EDIT, [&](const std::string& d) {
    testsupport::set_text(d + ".form.summary", "Review notes");
    key_in_dialog(d + ".form.summary", "<Return>");
  });
  stdout_lines([&] { key_in(review, "<space>"); });
  EXPECT_EQ(stored(Edate(3, 12, 2025), "w-2")->summary, "Review notes");

  // Typing makes it a text field again: space is a blank, Return saves the typed summary.
  stdout_lines([&] { key_in(w->root, "<Tab>"); });
  const std::string first = focus();
  stdout_lines([&] { key_in(first, "<Key-x>"); });
  stdout_lines([&] { key_in(first, "<space>"); });
  EXPECT_TRUE(testsupport::find_toplevel(EDIT).empty());
  stdout_lines([&] { key_in(first, "<Return>"); });
  EXPECT_EQ(stored(Edate(3, 12, 2025), "w-1")->summary, "Standupx ");
  // A day without events: Tab moves through the controls as usual.
  stdout_lines([&] { w->onGoToDate("3/20/2025"); });
  stdout_lines([&] { key_in(w->root, "<Tab>"); });
  EXPECT_EQ(focus(), w->dateentry);
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(KeyboardTest, DeleteOfTheEventInHandShowsTheNoticeWhoseUndoRestoresItsBytes) {
  auto w = window_on("3/12/2025");
  auto clone = window_on("3/1/2025", true);
  const std::string original = calendar_file();
  stdout_lines([&] { key_in(w->root, "<Tab>"); });
  stdout_lines([&] { key_in(focus(), "<Delete>"); });
  EXPECT_EQ(texts(w, 12), V{"Review"});
  EXPECT_EQ(stored(Edate(3, 12, 2025), "w-1"), nullptr);
  EXPECT_NE(calendar_file(), original);
  // Every window tells it, with Undo to click.
  for (const auto& window : {w, clone}) {
    mobrin::DeleteNoticeLine* notice = window->delete_notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->shown());
    EXPECT_EQ(testsupport::option(notice->label(), "-text"), "Deleted \"Standup\" - ");
    EXPECT_EQ(testsupport::option(notice->undo_button(), "-text"), "Undo");
  }
  stdout_lines([&] { in().call({clone->delete_notice()->undo_button(), "invoke"}); });
  EXPECT_EQ(calendar_file(), original);
  EXPECT_EQ(texts(w, 12), (V{"Standup", "Review"}));
  for (const auto& window : {w, clone}) EXPECT_FALSE(window->delete_notice()->shown());
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(KeyboardTest, DeleteOfADateOfARepeatingEventAsksTheSeriesQuestion) {
  Value::Mapping base = testsupport::dialog_settings();
  for (const char* on : {"undo", "keyboard", "expandrepeats"}) base.emplace_back(on, Value(true));
  testsupport::use_settings({}, std::move(base));
  const std::string calendar =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:gym\r\n"
      "DTSTAMP:20250101T090000Z\r\nDTSTART;VALUE=DATE:20250303\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
      "SUMMARY:Gym\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  stdout_lines([&] { mobrin::load_calendar_text("Calendars/gym.ics", "gym.ics", calendar); });
  auto w = window_on("3/10/2025");
  stdout_lines([&] { key_in(w->root, "<Tab>"); });
  ASSERT_EQ(testsupport::entry_text(focus()), "Gym");
  // Escape in the question keeps everything; Only this date takes the 10th alone.
  when_dialog("Mobrin: repeating event", [&](const std::string& d) { key_in_dialog(d, "<Escape>"); });
  stdout_lines([&] { key_in(focus(), "<Delete>"); });
  EXPECT_EQ(texts(w, 10), V{"Gym"});
  EXPECT_FALSE(w->delete_notice()->shown());
  stdout_lines([&] { key_in(w->root, "<Tab>"); });
  when_dialog("Mobrin: repeating event", [&](const std::string& d) { testsupport::press(d, "Only this date"); });
  stdout_lines([&] { key_in(focus(), "<Delete>"); });
  EXPECT_EQ(texts(w, 10), V{});
  EXPECT_EQ(texts(w, 3), V{"Gym"});
  EXPECT_EQ(texts(w, 17), V{"Gym"});
  EXPECT_TRUE(w->delete_notice()->shown());
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(KeyboardTest, ControlFFindsAndControlGTakesTheDateEntry) {
  auto w = window_on("3/12/2025");
  std::vector<mobrin::MonthWindow*> finds;
  mobrin::MonthWindow::find_opener = [&](mobrin::MonthWindow& window) { finds.push_back(&window); };
  stdout_lines([&] { key_in(w->root, "<Control-f>"); });
  mobrin::MonthWindow::find_opener = nullptr;
  EXPECT_EQ(finds, std::vector<mobrin::MonthWindow*>{w.get()});
  stdout_lines([&] { key_in(w->root, "<Control-g>"); });
  EXPECT_EQ(focus(), w->dateentry);
  EXPECT_EQ(in().call({w->dateentry, "selection", "present"}), "1");
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(KeyboardTest, WithoutTheSettingOnlyThePagingKeysAct) {
  settings(false);
  auto w = window_on("3/12/2025");
  stdout_lines([&] {
    for (const char* k : {"<Left>", "<Right>", "<Home>", "<Tab>", "<Delete>", "<Return>"}) key_in(w->root, k);
  });
  EXPECT_EQ(shown_date(w), "3/12/2025");
  EXPECT_EQ(mobrin::EventsTable.at(Edate(3, 12, 2025)).size(), 2u);
  EXPECT_TRUE(testsupport::find_toplevel(CREATE).empty());
  EXPECT_TRUE(testsupport::find_toplevel(SELECT).empty());
  stdout_lines([&] { key_in(w->root, "<Down>"); });
  EXPECT_EQ(shown_date(w), "4/12/2025");
}

}  // namespace
