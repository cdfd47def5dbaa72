// Reminders going off in the running program, against the real Tk and, for
// notifications, python3-dbusmock's notification daemon on a private
// session bus: what is shown, what each answer writes into the calendar,
// and that a clock moved, a crowd of reminders or an event deleted neither
// loses, repeats nor floods. The clock is the test's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/desktop_notifier.h"
#include "gui/reminder_scheduler.h"
#include "gui/reminder_windows.h"
#include "gui/window_updates.h"
#include "ical/write.h"
#include "store/alarms.h"
#include "store/civil_time.h"
#include "store/load.h"
#include "store/reminder_clock.h"
#include "store/store_edit.h"
#include "store/tables.h"
#include "store/undo_history.h"
#include "support/gui_fixture.h"
#include "support/session_bus.h"
#include "support/tk_env.h"

using namespace mobrin;

namespace {

// Friday 2026-12-18 10:00 UTC.
const UtcSeconds T0 = days_from_civil(2026, 12, 18) * 86400 + 10 * 3600;
// The clock that the lambda installed in SetUp reads. Assigning to it moves the time but makes no
// look, so a test can set the moment of a key press or an action separately.
UtcSeconds now_for_test = T0;

// The uid doubles as the summary, so a test can find the record by the name it expects on screen.
// Both extra and alarms must end in their own CRLF, as they are joined in unchanged.
std::string event(const std::string& uid, UtcSeconds start, const std::string& alarms,
                  const std::string& extra = "") {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20200101T000000Z\r\nDTSTART:" + format_utc_moment(start) +
         "\r\nSUMMARY:" + uid + "\r\n" + extra + alarms + "END:VEVENT\r\n";
}

// The duration counts back from the event's start: PT15M on a 10:15 event is due at 10:00, and
// PT0S is due at the start itself.
std::string before(const std::string& duration) {
  return "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-" + duration + "\r\nEND:VALARM\r\n";
}

// Pass all of a test's events in one call, joined together, as they make up the single calendar
// r.ics.
void load(const std::string& events) {
  load_calendar_text("r.ics", "r.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + events + "END:VCALENDAR\r\n");
}

// Serializes the calendar held in memory, so answers show up here without a save. The lookup is
// dereferenced unchecked, so load must have run first.
std::string file_text() { return ical::serialize(**CalendarsTable.find("r.ics")); }

// Each test picks its session bus or settings first, then loads events, calls start_at, and moves
// on with look_at. Time stands still between those calls, so the expected stamps are exact to the
// second.
class ReminderTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The texts name local times: the computer's zone is UTC here.
    setenv("TZ", "UTC", 1);
    // The C library may keep the zone it already worked out, so it is told to read TZ again.
    tzset();
    testsupport::use_settings({{"reminders", Value(true)}});
    now_for_test = T0;
    set_reminder_clock([] { return now_for_test; });
    listen_to_store_edits();
    // The history is shared by the whole process. Starting from an empty one makes can_undo and
    // undo_name speak only of this test's answers.
    undo_history() = UndoHistory();
    undo_history().start_recording();
  }
  void TearDown() override {
    // The reminders and notifications are stopped while the test clock is still in place, and the
    // base fixture is torn down last. The listener, clock and history are process-wide and would
    // otherwise carry over into the next test.
    stop_reminders();
    close_desktop_notifications();
    set_store_edit_listener(nullptr);
    set_reminder_clock(nullptr);
    undo_history().stop_recording();
    undo_history() = UndoHistory();
    unsetenv("TZ");
    tzset();
    GuiTest::TearDown();
  }
  // Starts the reminders at `start` and makes the first look, which the
  // program makes a second later.
  void start_at(UtcSeconds start) {
    // The clock is set before the start because the first look decides what counts as missed.
    // Starting at T0 - 60 leaves a reminder due at T0 to ring normally later, while starting at T0
    // turns earlier ones into missed ones.
    now_for_test = start;
    start_reminders();
    check_reminders_now();
    testsupport::pump();
  }
  // Takes an absolute moment, not a step, so it can go backwards as well as skip ahead.
  void look_at(UtcSeconds t) {
    now_for_test = t;
    check_reminders_now();
    testsupport::pump();
  }
  // The toplevels open, by title, in creation order.
  std::vector<std::string> windows_titled(const std::string& title) {
    std::vector<std::string> out;
    std::istringstream children(in().call({"winfo", "children", "."}));
    // Tk returns the children as a whitespace-separated list of paths, which the stream splits
    // into one path at a time.
    for (std::string w; children >> w;)
      if (in().call({"winfo", "class", w}) == "Toplevel" && in().call({"wm", "title", w}) == title) out.push_back(w);
    return out;
  }
  // Counts windows whatever their title, so a test also notices one it did not expect. The root
  // window is not among its own children.
  std::size_t toplevels() {
    std::size_t n = 0;
    std::istringstream children(in().call({"winfo", "children", "."}));
    for (std::string w; children >> w;) n += in().call({"winfo", "class", w}) == "Toplevel";
    return n;
  }
  // Runs Tk's events (and with them the notifications' GLib queue) until
  // `done` holds, for up to ten seconds.
  bool wait_for(const std::function<bool()>& done) {
    // 500 rounds of 20 ms make the ten seconds. The condition is tested after each update, since
    // an answer coming over the bus may need several rounds to arrive.
    for (int i = 0; i < 500; ++i) {
      in().call({"update"});
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void press_return(const std::string& win) {
    // Tk sends key events to the window with the focus, so the focus is forced and settled before
    // Return is generated.
    in().call({"focus", "-force", win});
    testsupport::pump();
    in().call({"event", "generate", win, "<Return>"});
    testsupport::pump();
  }
};

TEST_F(ReminderTest, NoServiceShowsTheReminderWindowAndReturnDismissesIt) {
  // A bus without a notification daemon: nothing answers.
  testsupport::use_private_session_bus();
  // Starts at 10:15 with a 15 minute lead, so it is due at 10:00: not yet at the 09:59 start, but
  // by the look at 10:00:02.
  load(event("Dentist", T0 + 15 * 60, before("PT15M"), "LOCATION:Room 4\r\n"));
  start_at(T0 - 60);
  EXPECT_EQ(toplevels(), 0u);

  look_at(T0 + 2);
  const auto shown = windows_titled(REMINDER_TITLE);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(in().call({shown[0] + ".summary", "cget", "-text"}), "Dentist");
  // The body names the event's start, 10:15, not the moment the reminder rang.
  EXPECT_EQ(in().call({shown[0] + ".body", "cget", "-text"}), "Today 10:15\nAt Room 4");
  EXPECT_EQ(in().call({shown[0] + ".buttons.dismiss", "cget", "-default"}), "active");
  EXPECT_EQ(in().call({shown[0] + ".buttons.snooze5", "cget", "-text"}), "Snooze 5 min");
  EXPECT_EQ(in().call({shown[0] + ".buttons.snooze15", "cget", "-text"}), "Snooze 15 min");

  // Moves the clock without a look. The stamp expected below is 10:00:30, the moment of dismissal,
  // not the due time or the look at 10:00:02.
  now_for_test = T0 + 30;
  press_return(shown[0]);
  EXPECT_TRUE(windows_titled(REMINDER_TITLE).empty());
  // Searching for both lines together proves that the stamp went into the alarm that rang, right
  // after its trigger.
  EXPECT_NE(file_text().find("TRIGGER:-PT15M\r\nACKNOWLEDGED:20261218T100030Z\r\n"), std::string::npos) << file_text();
  EXPECT_TRUE(*CalendarsDirty.find("r.ics"));
  ASSERT_TRUE(undo_history().can_undo());
  EXPECT_EQ(undo_history().undo_name(), "Dismiss reminder");
  // Rung once: later looks leave it alone.
  look_at(T0 + 60);
  EXPECT_EQ(toplevels(), 0u);
}

TEST_F(ReminderTest, ANotificationCarriesTheTextAndItsDismissActionWritesAcknowledged) {
  testsupport::NotificationDaemonDouble daemon;
  load(event("Standup", T0 + 10 * 60, before("PT10M"), "LOCATION:Hall\r\n"));
  start_at(T0 - 60);
  look_at(T0 + 1);
  EXPECT_EQ(toplevels(), 0u);  // no window: the desktop shows it
  EXPECT_EQ(open_desktop_notifications(), 1u);
  const std::string log = daemon.log();
  EXPECT_NE(log.find("Notify"), std::string::npos) << log;
  EXPECT_NE(log.find("Standup"), std::string::npos) << log;
  EXPECT_NE(log.find("Today 10:10"), std::string::npos) << log;
  EXPECT_NE(log.find("Hall"), std::string::npos) << log;
  for (const char* action : {"Snooze 5 min", "Snooze 15 min", "Dismiss"})
    EXPECT_NE(log.find(action), std::string::npos) << action << "\n" << log;

  now_for_test = T0 + 20;
  // Takes the notification's id, 1 for the first one, and the action's key, which differs from the
  // label Dismiss seen in the log.
  daemon.invoke_action(1, "dismiss");
  // The action comes back over the bus, so the calendar changes only once Tk's events have run for
  // a while.
  ASSERT_TRUE(wait_for([] { return file_text().find("ACKNOWLEDGED:") != std::string::npos; })) << file_text();
  EXPECT_NE(file_text().find("ACKNOWLEDGED:20261218T100020Z"), std::string::npos);
  EXPECT_EQ(undo_history().undo_name(), "Dismiss reminder");
}

TEST_F(ReminderTest, TheSnoozeActionRingsAgainFiveMinutesLater) {
  testsupport::NotificationDaemonDouble daemon;
  load(event("Call", T0 + 10 * 60, before("PT10M")));
  start_at(T0 - 60);
  look_at(T0 + 1);
  ASSERT_EQ(open_desktop_notifications(), 1u);
  daemon.invoke_action(1, "snooze5");
  ASSERT_TRUE(wait_for([] { return file_text().find("RELTYPE=SNOOZE") != std::string::npos; })) << file_text();
  // The snooze counts from the clock when the action arrives, still 10:00:01, so five minutes
  // later is 10:05:01 and not 10:05:00.
  EXPECT_NE(file_text().find("TRIGGER;VALUE=DATE-TIME:20261218T100501Z"), std::string::npos) << file_text();
  EXPECT_EQ(undo_history().undo_name(), "Snooze reminder");

  const auto notifies = [&] {
    std::size_t n = 0;
    // The log is read afresh in each round, and stepping one past each hit keeps the search from
    // finding the same one again.
    for (std::size_t at = 0; (at = daemon.log().find(" Notify ", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  const std::size_t first = notifies();
  // 10:04 is before the snoozed moment, so the count must stand still; 10:05:02 is one second past
  // it and adds exactly one.
  look_at(T0 + 4 * 60);
  EXPECT_EQ(notifies(), first);
  look_at(T0 + 5 * 60 + 2);
  EXPECT_EQ(notifies(), first + 1) << daemon.log();
}

TEST_F(ReminderTest, RemindersMissedWhileNotRunningShowInOneWindowAtStart) {
  testsupport::use_private_session_bus();
  // Against a start at 10:00, the first three were due yesterday at 09:45, today at 06:00 and at
  // 09:58. Dismissed was due at 08:55 but acknowledged at 09:00, and Later today is due only at
  // 10:45.
  load(event("Yesterday", T0 - 86400, before("PT15M")) + event("This morning", T0 - 3 * 3600, before("PT1H")) +
       event("Just now", T0 - 120, before("PT0S")) +
       // Older than a week: left alone.
       event("Long ago", T0 - 9 * 86400, before("PT15M")) +
       event("Dismissed", T0 - 3600,
             "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT5M\r\n"
             "ACKNOWLEDGED:20261218T090000Z\r\nEND:VALARM\r\n") +
       event("Later today", T0 + 3600, before("PT15M")));
  start_at(T0);
  EXPECT_EQ(toplevels(), 1u);
  const auto missed = windows_titled(MISSED_REMINDERS_TITLE);
  ASSERT_EQ(missed.size(), 1u);
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) lines.push_back(in().call({missed[0] + ".list", "get", i}));
  EXPECT_EQ(in().call({missed[0] + ".list", "size"}), "3");
  // The rows run from oldest to newest and show each event's start, not its alarm: This morning
  // reads 07:00 although it was due at 06:00.
  EXPECT_EQ(lines, (std::vector<std::string>{"Thu 12/17/2026 10:00   Yesterday", "Today 07:00   This morning",
                                              "Today 09:58   Just now"}));

  press_return(missed[0]);
  EXPECT_EQ(toplevels(), 0u);
  const std::string text = file_text();
  // One Return must stamp all three listed alarms with the current 10:00:00. The acknowledgement
  // loaded with Dismissed says 09:00 and so is not counted.
  std::size_t acks = 0;
  for (std::size_t at = 0; (at = text.find("ACKNOWLEDGED:20261218T100000Z", at)) != std::string::npos; ++at) ++acks;
  EXPECT_EQ(acks, 3u) << text;
  EXPECT_EQ(undo_history().undo_name(), "Dismiss reminders");
}

TEST_F(ReminderTest, AClockJumpForwardShowsTheSkippedOnesOnceAndAJumpBackRepeatsNone) {
  testsupport::use_private_session_bus();
  // Due at 10:10, 10:30, 10:50 and 12:00, so a jump to 11:00 passes the first three and leaves D.
  load(event("A", T0 + 10 * 60, before("PT0S")) + event("B", T0 + 30 * 60, before("PT0S")) +
       event("C", T0 + 50 * 60, before("PT0S")) + event("D", T0 + 2 * 3600, before("PT0S")));
  start_at(T0);
  EXPECT_EQ(toplevels(), 0u);
  // An hour forward (a suspend, or the clock set): the hour's three come
  // together as missed.
  look_at(T0 + 3600);
  const auto missed = windows_titled(MISSED_REMINDERS_TITLE);
  ASSERT_EQ(missed.size(), 1u);
  EXPECT_EQ(in().call({missed[0] + ".list", "size"}), "3");
  EXPECT_EQ(toplevels(), 1u);
  // Counts reminders, not windows: three rang in the one window.
  EXPECT_EQ(reminders_rung(), 3u);
  // Back an hour and forward again: nothing rings twice.
  look_at(T0);
  // 10:30 is B's own moment, reached a second time after the clock went back. The missed window is
  // still open, so both counts must stay as they were.
  look_at(T0 + 30 * 60);
  look_at(T0 + 3600 + 60);
  EXPECT_EQ(toplevels(), 1u);
  EXPECT_EQ(reminders_rung(), 3u);
  // D still comes at its time, on its own.
  look_at(T0 + 2 * 3600 + 1);
  EXPECT_EQ(windows_titled(REMINDER_TITLE).size(), 1u);
  EXPECT_EQ(reminders_rung(), 4u);
}

TEST_F(ReminderTest, TenThousandDueAtOnceGiveOneWindow) {
  testsupport::use_private_session_bus();
  std::string events;
  // All are due at 10:00, half a minute after the start, so they ring as a crowd while running and
  // not as missed ones, which have another title.
  for (int i = 0; i < 10000; ++i) events += event("E" + std::to_string(i), T0 + 15 * 60, before("PT15M"));
  load(events);
  start_at(T0 - 30);
  look_at(T0 + 1);
  EXPECT_EQ(toplevels(), 1u);
  const auto many = windows_titled(MANY_REMINDERS_TITLE);
  ASSERT_EQ(many.size(), 1u);
  EXPECT_EQ(in().call({many[0] + ".list", "size"}), "10000");
  EXPECT_EQ(in().call({many[0] + ".head", "cget", "-text"}), "10000 reminders due:");
}

TEST_F(ReminderTest, AnEventDeletedBeforeItsReminderNeverRings) {
  testsupport::use_private_session_bus();
  load(event("Cancelled talk", T0 + 20 * 60, before("PT15M")) + event("Kept", T0 + 20 * 60, before("PT15M")));
  start_at(T0);
  // Edate takes month, day, year. The record is fetched after the first look, so the removal hits
  // a reminder that was already pending for 10:05.
  const EventDataPtr gone = *EventsTable.at(Edate(12, 18, 2026)).find("Cancelled talk");
  apply(StoreEdit::remove(gone));
  testsupport::pump();
  look_at(T0 + 5 * 60 + 1);
  // Only the kept one: a window of its own.
  const auto shown = windows_titled(REMINDER_TITLE);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(in().call({shown[0] + ".summary", "cget", "-text"}), "Kept");
  EXPECT_EQ(reminders_rung(), 1u);
}

TEST_F(ReminderTest, AnEventMovedAfterTheFirstLookRingsAtItsNewTimeOnly) {
  testsupport::use_private_session_bus();
  load(event("Moved", T0 + 60 * 60, before("PT15M")) + event("Later", T0 + 90 * 60, before("PT15M")));
  start_at(T0);
  // The alarms read at the first look take in the edit.
  const EventDataPtr record = *EventsTable.at(Edate(12, 18, 2026)).find("Moved");
  // The edit is made on a deep copy, so the stored event stays as it was until apply replaces it.
  auto moved = ical::deep_copy(*record->veventobj);
  // The alarm is relative to the start, so moving the start from 11:00 to 10:20 moves the reminder
  // from 10:45 to 10:05.
  moved->replace(ical::Property("DTSTART", "", format_utc_moment(T0 + 20 * 60)));
  apply(StoreEdit::replace(record, moved));
  testsupport::pump();
  look_at(T0 + 5 * 60 + 1);
  const auto shown = windows_titled(REMINDER_TITLE);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(in().call({shown[0] + ".summary", "cget", "-text"}), "Moved");
  // Its old moment passes without a second ring; the other still rings.
  look_at(T0 + 45 * 60 + 1);
  EXPECT_EQ(reminders_rung(), 1u);
  // Later starts at 11:30 and is due at 11:15, one second before this look.
  look_at(T0 + 75 * 60 + 1);
  EXPECT_EQ(reminders_rung(), 2u);
}

TEST_F(ReminderTest, AnAudioAlarmAsksTheDesktopForItsAlarmSoundNeverTheCalendarsFile) {
  testsupport::NotificationDaemonDouble daemon;
  load(event("Kettle", T0 + 10 * 60,
             "BEGIN:VALARM\r\nACTION:AUDIO\r\nATTACH;FMTTYPE=audio/basic:file:///tmp/not-this.wav\r\n"
             "TRIGGER:-PT10M\r\nEND:VALARM\r\n") +
       event("Quiet", T0 + 10 * 60, before("PT10M")));
  start_at(T0 - 60);
  look_at(T0 + 1);
  EXPECT_EQ(toplevels(), 0u);
  // Two due together still get a notification each.
  ASSERT_EQ(open_desktop_notifications(), 2u);
  std::string kettle, quiet;
  std::istringstream lines(daemon.log());
  // Keeps the Notify line of each event apart, so that a sound can be tied to the event that asked
  // for it.
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" Notify ") == std::string::npos) continue;
    if (line.find("Kettle") != std::string::npos) kettle = line;
    if (line.find("Quiet") != std::string::npos) quiet = line;
  }
  ASSERT_FALSE(kettle.empty()) << daemon.log();
  ASSERT_FALSE(quiet.empty()) << daemon.log();
  EXPECT_NE(kettle.find("sound-name"), std::string::npos) << kettle;
  EXPECT_NE(kettle.find("alarm-clock-elapsed"), std::string::npos) << kettle;
  EXPECT_EQ(kettle.find("not-this.wav"), std::string::npos) << kettle;
  EXPECT_EQ(quiet.find("sound-name"), std::string::npos) << quiet;
}

TEST_F(ReminderTest, OffWhenTheSettingIsMissing) {
  // Replaces the setting made in SetUp, and must come before start_at. The event was due at 09:58
  // and would otherwise be listed as missed at the start.
  testsupport::use_settings({});
  load(event("Quiet", T0 - 120, before("PT0S")));
  start_at(T0);
  look_at(T0 + 60);
  EXPECT_EQ(toplevels(), 0u);
  EXPECT_EQ(reminders_rung(), 0u);
}

}  // namespace
