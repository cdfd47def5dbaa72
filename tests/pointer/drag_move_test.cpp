// Dragging event entries onto day cells in the mouse click style, against
// the real Tk under Xvfb with pointer events generated on the entries: a
// drop moves the event (time of day, length and UID kept), Control copies
// it, a date of a repeating event asks what moves, and whatever is not a
// drop on another day changes nothing. Clicks, double clicks and typing in
// an entry stay as they were, and without the fullform setting nothing drags.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <sstream>

#include "gui/click_state.h"
#include "gui/entry_drag.h"
#include "gui/month_window.h"
#include "gui/shown_occurrences.h"
#include "ical/write.h"
#include "store/load.h"
#include "store/store_edit.h"
#include "store/tables.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"
#include "support/reference_dates.h"
#include "support/zone_env.h"

using mobrin::Edate;
using mobrin::EventDataPtr;
using mobrin::MonthWindowPtr;
using mobrin::Value;
using testsupport::entries_in;
using testsupport::press;
using testsupport::reference_dates;
using testsupport::stdout_lines;
using testsupport::use_settings;
using testsupport::when_dialog;
using V = std::vector<std::string>;

namespace {

const std::string EDIT = "Mobrin 3.0 - View/Edit Event";
const std::string SERIES = "Mobrin: repeating event";
constexpr int BUTTON1 = 256;  // X's Button1Mask in an event's state
constexpr int CONTROL = 4;

const std::string HEAD = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Drag//EN\r\n";
const std::string TAIL = "END:VCALENDAR\r\n";
// Monday 10 March 2025, 09:30 to 10:45 London time.
const std::string DENTIST =
    "BEGIN:VEVENT\r\nUID:e1\r\nDTSTAMP:20250101T090000Z\r\n"
    "DTSTART;TZID=Europe/London:20250310T093000\r\nDTEND;TZID=Europe/London:20250310T104500\r\n"
    "SEQUENCE:2\r\nSUMMARY:Dentist\r\nX-OTHER;X-P=1:kept\r\nEND:VEVENT\r\n";
// Six Mondays at noon from 3 March 2025.
const std::string WEEKLY =
    "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20250101T090000Z\r\n"
    "DTSTART;TZID=Europe/London:20250303T120000\r\nDTEND;TZID=Europe/London:20250303T130000\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=6\r\nSUMMARY:Standup\r\nEND:VEVENT\r\n";
const std::string CALENDAR = HEAD + DENTIST + WEEKLY + TAIL;

class DragMoveTest : public testsupport::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    zone.emplace("Europe/London");
    settings({});
    stdout_lines([] { mobrin::load_calendar_text("Calendars/work.ics", "work.ics", CALENDAR); });
  }
  void TearDown() override {
    DialogTest::TearDown();
    zone.reset();
  }
  // The dialog settings with repeats, spans, zones and times shown, dragging on, and `changes`.
  static void settings(Value::Mapping changes) {
    Value::Mapping base = testsupport::dialog_settings();
    for (const char* key : {"expandrepeats", "spandays", "localzones", "showtimes", "fullform"})
      base.emplace_back(key, Value(true));
    use_settings(std::move(changes), std::move(base));
    mobrin::forget_shown_occurrences();
  }
  static std::string calendar_file() { return ical::serialize(**mobrin::CalendarsTable.find("work.ics")); }
  int call_int(const tk::Words& words) { return std::stoi(in().call(words)); }
  // The entry of the event `uid` in March's `day` of `w`.
  std::string entry_on(const MonthWindowPtr& w, int day, const std::string& uid) {
    for (const auto& e : entries_in(frame_of(w, day))) {
      const EventDataPtr* r = w->record_for_entry(e);
      if (r && (*r)->uid == uid) return e;
    }
    ADD_FAILURE() << "no entry of " << uid << " on " << day;
    return "";
  }
  // A screen point inside `widget`, below its top by `down` pixels.
  std::pair<int, int> point_in(const std::string& widget, int down = -1) {
    const int x = call_int({"winfo", "rootx", widget}) + call_int({"winfo", "width", widget}) / 2;
    const int h = call_int({"winfo", "height", widget});
    return {x, call_int({"winfo", "rooty", widget}) + (down < 0 ? h - 3 : down)};
  }
  void pointer(const std::string& entry, const char* event, int rootx, int rooty, int state) {
    const int x = rootx - call_int({"winfo", "rootx", entry});
    const int y = rooty - call_int({"winfo", "rooty", entry});
    in().call({"event", "generate", entry, event, "-x", x, "-y", y, "-rootx", rootx, "-rooty", rooty, "-state",
               state, "-time", ++time_});
  }
  // Button 1 down on `entry`, moved in two steps to the screen point, with
  // `state` (Control) held; `during` runs before the release (if any).
  void drag(const std::string& entry, std::pair<int, int> to, int state = 0,
            const std::function<void()>& during = {}, bool release = true) {
    const auto [x0, y0] = point_in(entry, 5);
    time_ += 10000;  // no double click with the press of the drag before
    pointer(entry, "<ButtonPress-1>", x0, y0, state);
    pointer(entry, "<Motion>", x0 + 3, y0, state | BUTTON1);  // within the threshold
    pointer(entry, "<Motion>", (x0 + to.first) / 2, (y0 + to.second) / 2, state | BUTTON1);
    pointer(entry, "<Motion>", to.first, to.second, state | BUTTON1);
    in().update();
    if (during) during();
    if (release && in().exists(entry)) pointer(entry, "<ButtonRelease-1>", to.first, to.second, state | BUTTON1);
    in().update();
  }
  // Gives `entry` the keyboard focus, as the press in it does once the X
  // server's focus event comes back.
  void focus(const std::string& entry) {
    std::string now;
    for (int attempt = 0; attempt < 200 && now != entry; ++attempt) {
      if (attempt > 0) in().call({"after", "10"});
      in().call({"focus", "-force", entry});
      in().update();
      now = in().call({"focus"});
    }
    ASSERT_EQ(now, entry);
  }

  std::optional<testsupport::ZoneEnvironment> zone;
  long time_ = 5000000;
};

TEST_F(DragMoveTest, ADropMovesTheEventKeepingItsTimeLengthAndUidInEveryWindow) {
  auto w = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  // Side by side, so that each window's cells are under the pointer.
  in().call({"wm", "geometry", clone->root, "+" + std::to_string(call_int({"winfo", "width", "."}) + 20) + "+0"});
  in().update();
  const std::string entry = entry_on(w, 10, "e1");
  const std::string target = frame_of(w, 13);
  const std::string cursor_before = in().call({entry, "cget", "-cursor"});
  drag(entry, point_in(target), 0, [&] {
    EXPECT_EQ(in().call({entry, "cget", "-cursor"}), "fleur");
    EXPECT_EQ(in().call({target, "cget", "-relief"}), "sunken");
  });
  EXPECT_EQ(in().call({target, "cget", "-relief"}), "raised");
  const std::string event = written_event("work.ics", "e1");
  for (const char* line : {"DTSTART;TZID=Europe/London:20250313T093000\r\n",
                           "DTEND;TZID=Europe/London:20250313T104500\r\n", "SEQUENCE:3\r\n", "UID:e1\r\n",
                           "X-OTHER;X-P=1:kept\r\n"})
    EXPECT_NE(event.find(line), std::string::npos) << line << " not in\n" << event;
  EXPECT_TRUE(dirty("work.ics"));
  for (const auto& window : {w, clone}) {
    EXPECT_EQ(texts(window, 10), V{"12:00 Standup"});
    EXPECT_EQ(texts(window, 13), V{"09:30 Dentist"});
  }
  // Dropped on the other window's cell, it moves there too.
  drag(entry_on(w, 13, "e1"), point_in(frame_of(clone, 20)));
  EXPECT_NE(written_event("work.ics", "e1").find("DTSTART;TZID=Europe/London:20250320T093000\r\n"),
            std::string::npos);
  EXPECT_EQ(texts(w, 20), V{"09:30 Dentist"});
  EXPECT_EQ(in().call({entry_on(w, 20, "e1"), "cget", "-cursor"}), cursor_before);
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(DragMoveTest, AControlDropCopiesTheEventAndTheOriginalStays) {
  auto w = window_on("3/1/2025");
  const std::string before = written_event("work.ics", "e1");
  const std::string entry = entry_on(w, 10, "e1");
  drag(entry, point_in(frame_of(w, 14)), CONTROL,
       [&] { EXPECT_EQ(in().call({entry, "cget", "-cursor"}), "plus"); });
  EXPECT_EQ(written_event("work.ics", "e1"), before);
  EXPECT_EQ(texts(w, 10), (V{"09:30 Dentist", "12:00 Standup"}));
  EXPECT_EQ(texts(w, 14), V{"09:30 Dentist"});
  const EventDataPtr* copy = w->record_for_entry(entries_in(frame_of(w, 14)).at(0));
  ASSERT_TRUE(copy);
  EXPECT_NE((*copy)->uid, "e1");
  EXPECT_EQ(reference_dates(calendar_file(), "2025-03-10", "2025-03-14"),
            (V{"2025-03-10 09:30 2025-03-10 10:45 Dentist", "2025-03-10 12:00 2025-03-10 13:00 Standup",
               "2025-03-14 09:30 2025-03-14 10:45 Dentist"}));
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(DragMoveTest, WhatIsNoDropOnAnotherDayChangesNothing) {
  auto w = window_on("3/1/2025");
  // Escape while dragging, after checking that a drag is under way.
  auto escape = [&](const std::string& entry) {
    EXPECT_EQ(in().call({frame_of(w, 12), "cget", "-relief"}), "sunken") << "no drag to end";
    focus(entry);
    in().call({"event", "generate", entry, "<KeyPress-Escape>"});
    in().update();
  };
  struct Case {
    const char* what;
    std::function<std::pair<int, int>()> where;
    std::function<void(const std::string& entry)> during;
  };
  const Case cases[] = {
      {"Escape during the drag", [&] { return point_in(frame_of(w, 12)); }, escape},
      {"its own day", [&] { return point_in(frame_of(w, 10)); }, nullptr},
      {"the month's name", [&] { return point_in(w->monthlabel, 3); }, nullptr},
      // The grid's first cell lies before 1 March, a Saturday.
      {"a cell of no day", [&] { return point_in(w->daywidgets.at(0).frame); }, nullptr},
      {"outside every window", [&] { return std::make_pair(1900, 1060); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string entry = entry_on(w, 10, "e1");
    const std::string cursor_before = in().call({entry, "cget", "-cursor"});
    drag(entry, c.where(), 0, [&] {
      if (c.during) c.during(entry);
    });
    EXPECT_EQ(calendar_file(), CALENDAR);
    EXPECT_FALSE(dirty("work.ics"));
    EXPECT_EQ(texts(w, 10), (V{"09:30 Dentist", "12:00 Standup"}));
    EXPECT_EQ(in().call({entry, "cget", "-cursor"}), cursor_before);
    for (const auto& cell : w->daywidgets) EXPECT_EQ(in().call({cell.frame, "cget", "-relief"}), "raised");
    // Escape ended the drag and nothing else: the window stays on March.
    EXPECT_EQ(w->viewdate.month(), 3);
  }
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(DragMoveTest, AnEntryShowingAnotherEventByTheDropMovesNothing) {
  auto w = window_on("3/1/2025");
  const std::string entry = entry_on(w, 10, "e1");
  drag(entry, point_in(frame_of(w, 12)), 0, [&] {
    // Removed meanwhile (another window's Delete): the pressed entry now
    // shows the day's other event, a date of the weekly series.
    stdout_lines([&] { mobrin::apply(mobrin::StoreEdit::remove(*w->record_for_entry(entry))); });
    in().update();
    const EventDataPtr* now = w->record_for_entry(entry);
    ASSERT_TRUE(now);
    EXPECT_EQ((*now)->uid, "w1");
  });
  EXPECT_TRUE(testsupport::find_toplevel(SERIES).empty());
  EXPECT_EQ(calendar_file(), HEAD + WEEKLY + TAIL);
  EXPECT_EQ(texts(w, 10), V{"12:00 Standup"});
  EXPECT_TRUE(texts(w, 12).empty());
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(DragMoveTest, ClicksDoubleClicksAndTypingInAnEntryStayAsTheyWere) {
  auto w = window_on("3/1/2025");
  const std::string entry = entry_on(w, 10, "e1");
  // A press that moves less than the threshold is a click.
  const auto [x, y] = point_in(entry, 5);
  pointer(entry, "<ButtonPress-1>", x, y, 0);
  pointer(entry, "<Motion>", x + mobrin::EntryDrag::THRESHOLD - 1, y, BUTTON1);
  in().update();
  EXPECT_NE(in().call({entry, "cget", "-cursor"}), "fleur");
  pointer(entry, "<ButtonRelease-1>", x + mobrin::EntryDrag::THRESHOLD - 1, y, BUTTON1);
  in().update();
  EXPECT_FALSE(dirty("work.ics"));
  // A double click opens the event.
  bool opened = false;
  when_dialog(EDIT, [&](const std::string& d) {
    opened = true;
    press(d, "Cancel");
  });
  stdout_lines([&] { testsupport::double_click(entry); });
  EXPECT_TRUE(opened);
  EXPECT_FALSE(dirty("work.ics"));
  // Typing a summary and Return still renames it in place.
  focus(entry);
  testsupport::set_text(entry, "09:30 Dentist at 9");
  stdout_lines([&] { in().call({"event", "generate", entry, "<Return>"}); });
  EXPECT_NE(written_event("work.ics", "e1").find("SUMMARY:Dentist at 9\r\n"), std::string::npos);
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(DragMoveTest, WithoutTheSettingOrInTheTouchStyleNothingDrags) {
  const std::pair<const char*, Value::Mapping> cases[] = {
      {"fullform absent", {{"fullform", Value()}}},
      {"fullform false", {{"fullform", Value(false)}}},
      {"touch style", {{"clickmode", Value("touch")}}},
  };
  for (const auto& [what, changes] : cases) {
    SCOPED_TRACE(what);
    settings(changes);
    auto w = window_on("3/1/2025");
    const bool touch = std::string(what) == "touch style";
    // In the touch style the press opens the event, as it always did.
    if (touch) when_dialog(EDIT, [](const std::string& d) { press(d, "Cancel"); });
    stdout_lines([&] { drag(entry_on(w, 10, "e1"), point_in(frame_of(w, 13)), 0, {}, !touch); });
    for (const auto& cell : w->daywidgets) EXPECT_EQ(in().call({cell.frame, "cget", "-relief"}), "raised");
    EXPECT_EQ(calendar_file(), CALENDAR);
    EXPECT_FALSE(dirty("work.ics"));
    EXPECT_EQ(texts(w, 10), (V{"09:30 Dentist", "12:00 Standup"}));
    mobrin::close_all_month_windows();
  }
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(DragMoveTest, ADateOfARepeatingEventAsksWhatMoves) {
  struct Case {
    const char* answer;
    V dates;  // as the independent implementation reads the calendar after
    V on_24, on_26;
  };
  const std::string dentist = "2025-03-10 09:30 2025-03-10 10:45 Dentist";
  auto standup = [](const char* day) {
    return std::string("2025-03-") + day + " 12:00 2025-03-" + day + " 13:00 Standup";
  };
  auto april = [](const char* day) {
    return std::string("2025-04-") + day + " 12:00 2025-04-" + day + " 13:00 Standup";
  };
  const Case cases[] = {
      {"Cancel",
       {standup("03"), dentist, standup("10"), standup("17"), standup("24"), standup("31"), april("07")},
       {"12:00 Standup"},
       {}},
      {"Only this date",
       {standup("03"), dentist, standup("10"), standup("17"), standup("26"), standup("31"), april("07")},
       {},
       {"12:00 Standup"}},
      {"The whole series",
       {standup("05"), dentist, standup("12"), standup("19"), standup("26"), april("02"), april("09")},
       {},
       {"12:00 Standup"}},
      // The series splits: its later dates, under a new UID, move.
      {"This and later dates",
       {standup("03"), dentist, standup("10"), standup("17"), standup("26"), april("02"), april("09")},
       {},
       {"12:00 Standup"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    mobrin::EventsTable.clear();
    mobrin::CalendarsTable.clear();
    mobrin::CalendarsDirty.clear();
    stdout_lines([] { mobrin::load_calendar_text("Calendars/work.ics", "work.ics", CALENDAR); });
    mobrin::forget_shown_occurrences();
    auto w = window_on("3/1/2025");
    std::string question;
    when_dialog(SERIES, [&](const std::string& q) {
      question = in().call({q + ".msg", "cget", "-text"});
      press(q, c.answer);
    });
    stdout_lines([&] { drag(entry_on(w, 24, "w1"), point_in(frame_of(w, 26))); });
    EXPECT_NE(question.find("Move only its date of 03/24/2025"), std::string::npos) << question;
    EXPECT_EQ(reference_dates(calendar_file(), "2025-03-01", "2025-04-30"), c.dates);
    EXPECT_EQ(texts(w, 24), c.on_24);
    EXPECT_EQ(texts(w, 26), c.on_26);
    EXPECT_EQ(dirty("work.ics"), std::string(c.answer) != "Cancel");
    EXPECT_FALSE(mobrin::modal_dialog_open);
    EXPECT_TRUE(callback_errors.empty());
    mobrin::close_all_month_windows();
  }
}

TEST_F(DragMoveTest, AMoveTheStoreCannotMakeIsSaidAndChangesNothing) {
  struct Case {
    const char* what;
    std::string calendar;
    const char* month;  // m/d/yyyy shown
    int from, to;
    const char* answer;  // to the series question, or "" when none comes
    const char* said;    // part of the message
  };
  const Case cases[] = {
      {"a rule naming its days",
       HEAD +
           "BEGIN:VEVENT\r\nUID:m1\r\nDTSTART:20250324T120000Z\r\nDTEND:20250324T130000Z\r\n"
           "RRULE:FREQ=MONTHLY;BYMONTHDAY=24;COUNT=3\r\nSUMMARY:Rent\r\nEND:VEVENT\r\n" + TAIL,
       "3/1/2025", 24, 26, "The whole series", "names the days"},
      // The file names the day after an all-day event's last: there is none after 9999.
      {"the last day a calendar can hold",
       HEAD + "BEGIN:VEVENT\r\nUID:z1\r\nDTSTART;VALUE=DATE:99991230\r\nSUMMARY:End\r\nEND:VEVENT\r\n" + TAIL,
       "12/1/9999", 30, 31, "", "last day a calendar can hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mobrin::EventsTable.clear();
    mobrin::CalendarsTable.clear();
    mobrin::CalendarsDirty.clear();
    stdout_lines([&] { mobrin::load_calendar_text("Calendars/work.ics", "work.ics", c.calendar); });
    mobrin::forget_shown_occurrences();
    auto w = window_on(c.month);
    const auto entries = entries_in(frame_of(w, c.from));
    ASSERT_EQ(entries.size(), 1u);
    if (*c.answer) when_dialog(SERIES, [&](const std::string& q) { press(q, c.answer); });
    auto seen = std::make_shared<std::vector<testsupport::SeenBox>>();
    testsupport::answer_message_boxes(".", {"ok"}, seen);
    stdout_lines([&] { drag(entries[0], point_in(frame_of(w, c.to))); });
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ(seen->front().title, "Mobrin: cannot move");
    EXPECT_NE(seen->front().message.find(c.said), std::string::npos) << seen->front().message;
    EXPECT_EQ(calendar_file(), c.calendar);
    EXPECT_FALSE(dirty("work.ics"));
    EXPECT_EQ(entries_in(frame_of(w, c.to)).size(), 0u);
    EXPECT_FALSE(mobrin::modal_dialog_open);
    EXPECT_TRUE(callback_errors.empty());
    mobrin::close_all_month_windows();
  }
}

}  // namespace
