// When the alarms of events go off, and what answering one writes: moments
// worked out by hand from RFC 5545 3.6.6 and 3.8.6.3 (zones, RELATED=END,
// absolute triggers, REPEAT, a series and its override), and RFC 9074's
// ACKNOWLEDGED and snooze alarms written through the store's edit door, so
// that undo takes them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "ical/parse.h"
#include "ical/write.h"
#include "store/civil_time.h"
#include "store/due_reminders.h"
#include "store/load.h"
#include "store/reminder_edits.h"
#include "store/store_edit.h"
#include "store/tables.h"
#include "store/undo_history.h"
#include "store_fixture.h"

using namespace mobrin;

namespace {

// Loads small calendars from text, asks a ReminderFinder which alarms fall in a span of UTC
// seconds, and answers some of them by dismissing or snoozing. Small builders put the iCalendar
// text together, and expected moments are written in UTC while the process zone is set to Berlin.
// The first fixture makes a new finder for each question, so its answers come from the store as it
// stands. The second keeps one finder through edits, fed by the store's edit listener, and
// compares it with a new one.
UtcSeconds utc(int y, int mo, int d, int h, int mi = 0) {
  return days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60;
}

std::string calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + events + "END:VCALENDAR\r\n";
}

// The uid doubles as the SUMMARY, which is how the tests tell reminders apart. The start brings
// its own separator and parameters, as in ":20261218T100000" or ";VALUE=DATE:20261219", and rest
// must be whole lines that end in CRLF.
std::string event(const std::string& uid, const std::string& start, const std::string& rest) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20200101T000000Z\r\nDTSTART" + start + "\r\nSUMMARY:" + uid +
         "\r\n" + rest + "END:VEVENT\r\n";
}

std::string alarm(const std::string& lines) { return "BEGIN:VALARM\r\n" + lines + "END:VALARM\r\n"; }

// The trigger, too, starts with its own ":" or ";", so that parameters such as RELATED=END can be
// given.
std::string display(const std::string& trigger) {
  return alarm("ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER" + trigger + "\r\n");
}

class Reminders : public storetest::StoreTest {
 protected:
  // The zone has to be set before any question is asked, because floating and all-day starts are
  // read in the computer's zone; tzset makes the C library take up the new value. The undo history
  // is global, so it is replaced before recording starts, and no step of another test can be
  // undone here.
  void SetUp() override {
    StoreTest::SetUp();
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    undo_history() = UndoHistory();
    undo_history().start_recording();
  }
  void TearDown() override {
    undo_history().stop_recording();
    undo_history() = UndoHistory();
    unsetenv("TZ");
    tzset();
    StoreTest::TearDown();
  }
  // Both ends of the span count: a test below asks from a moment to that same moment and gets the
  // alarm due then.
  std::vector<DueReminder> due(UtcSeconds from, UtcSeconds to) { return ReminderFinder().between(from, to); }
  // Needs r.ics to be loaded. The whole calendar is compared as text, so a change to any line
  // shows.
  std::string bytes() { return ical::serialize(**CalendarsTable.find("r.ics")); }
};

// Twelve events, of which four must stay silent: the e-mail alarm, the one acknowledged at 17:00
// after it was due at 16:55, the cancelled event and the trigger that can't be read. An
// acknowledgement from before the alarm was due doesn't silence it, so "ack-before" still rings.
TEST_F(Reminders, EachKindOfTriggerGoesOffAtItsMoment) {
  load_calendar_text(
      "r.ics", "r.ics",
      calendar(
          // 10:00 in Berlin is 09:00 UTC in December.
          event("zoned", ";TZID=Europe/Berlin:20261218T100000", display(":-PT15M")) +
          // Floating times are the computer's: the end 11:00 Berlin.
          event("end", ":20261218T100000", "DTEND:20261218T110000\r\n" + display(";RELATED=END:PT0S")) +
          event("absolute", ":20261230T100000Z", display(";VALUE=DATE-TIME:20261218T120000Z")) +
          event("repeat", ":20261218T140000Z",
                alarm("ACTION:AUDIO\r\nTRIGGER:-PT10M\r\nREPEAT:2\r\nDURATION:PT5M\r\n")) +
          // Daily at 09:00 in New York (14:00 UTC); the 18th moved to 11:00.
          event("series", ";TZID=America/New_York:20261216T090000", "RRULE:FREQ=DAILY;COUNT=5\r\n" +
                display(":-PT30M")) +
          event("series", ";TZID=America/New_York:20261218T110000",
                "RECURRENCE-ID;TZID=America/New_York:20261218T090000\r\n" + display(":-PT30M")) +
          // An all-day event starts at the computer's midnight.
          event("allday", ";VALUE=DATE:20261219", display(":-PT1H")) +
          event("email", ":20261218T160000Z",
                alarm("ACTION:EMAIL\r\nDESCRIPTION:x\r\nSUMMARY:x\r\nATTENDEE:mailto:a@b.example\r\nTRIGGER:-PT5M\r\n")) +
          event("acknowledged", ":20261218T170000Z",
                alarm("ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT5M\r\nACKNOWLEDGED:20261218T170000Z\r\n")) +
          event("ack-before", ":20261218T180000Z",
                alarm("ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT5M\r\nACKNOWLEDGED:20261218T120000Z\r\n")) +
          event("cancelled", ":20261218T190000Z", "STATUS:CANCELLED\r\n" + display(":-PT5M")) +
          event("bad-trigger", ":20261218T200000Z", display(":soon"))));

  std::vector<std::pair<std::string, UtcSeconds>> got;
  for (const DueReminder& r : due(utc(2026, 12, 18, 0), utc(2026, 12, 18, 23, 59))) got.emplace_back(r.summary, r.due);
  // In order of due time. REPEAT:2 with five minutes between adds two rings to the first: 13:50,
  // 13:55 and 14:00. "allday" starts at midnight in Berlin on the 19th, which is 23:00 UTC on the
  // 18th, and rings an hour before that. "absolute" rings on the 18th though its event is on the
  // 30th.
  const std::vector<std::pair<std::string, UtcSeconds>> want = {
      {"zoned", utc(2026, 12, 18, 8, 45)},   {"end", utc(2026, 12, 18, 10)},
      {"absolute", utc(2026, 12, 18, 12)},   {"repeat", utc(2026, 12, 18, 13, 50)},
      {"repeat", utc(2026, 12, 18, 13, 55)}, {"repeat", utc(2026, 12, 18, 14)},
      // The 18th's 09:00 New York (13:30 UTC) was moved to 11:00.
      {"series", utc(2026, 12, 18, 15, 30)},
      {"ack-before", utc(2026, 12, 18, 17, 55)}, {"allday", utc(2026, 12, 18, 22)},
  };
  std::string listed;
  for (const auto& [summary, due] : got) listed += summary + " " + format_utc_moment(due) + "\n";
  // The loop below indexes got by the size of want, so a difference in size must end the test
  // first.
  ASSERT_EQ(got.size(), want.size()) << listed;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].first, want[i].first) << i;
    EXPECT_EQ(got[i].second, want[i].second) << want[i].first << " at " << i;
  }
}

TEST_F(Reminders, ASeriesRingsOnItsThirdDateAndTheNextMomentIsFound) {
  load_calendar_text("r.ics", "r.ics",
                     calendar(event("weekly", ":20261201T090000", "RRULE:FREQ=WEEKLY\r\n" + display(":-PT10M"))));
  // 09:00 Berlin on Tuesday the 15th, the third date, is 08:00 UTC.
  const ReminderFinder finder;
  // The second argument is how many seconds ahead to look. From the 14th, three days reach the
  // ring at 07:50 on the 15th.
  EXPECT_EQ(finder.next_after(utc(2026, 12, 14, 0), 3 * 86400), utc(2026, 12, 15, 7, 50));
  // Asked from the very moment of a ring, the finder looks strictly later. The next one is a week
  // away, outside the one day allowed, so there is no answer.
  EXPECT_EQ(finder.next_after(utc(2026, 12, 15, 7, 50), 86400), std::nullopt);
  const auto third = finder.between(utc(2026, 12, 15, 0), utc(2026, 12, 15, 23));
  ASSERT_EQ(third.size(), 1u);
  // The start reported is that of the date being rung for, not the series' first date on the 1st.
  EXPECT_EQ(third[0].local_start.day, 15);
  EXPECT_EQ(third[0].local_start.hour, 9);
}

TEST_F(Reminders, DismissWritesAcknowledgedAsOneUndoableStep) {
  // The second alarm is an e-mail one with a quoted semicolon in a parameter. It is there to show
  // that dismissing the first alarm leaves its neighbour's text untouched.
  load_calendar_text("r.ics", "r.ics",
                     calendar(event("talk", ":20261218T100000Z",
                                    "LOCATION:Room 4\r\n" + display(":-PT15M") +
                                        alarm("ACTION:EMAIL\r\nX-KEEP;A=\"b;c\":as written\r\n"
                                              "TRIGGER;VALUE=DATE-TIME:20261218T080000Z\r\n"))));
  const std::string before = bytes();
  const auto found = due(utc(2026, 12, 18, 9), utc(2026, 12, 18, 10));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].location, "Room 4");
  // Cleared so that the check further down proves it was the dismissal that marked the calendar as
  // unsaved.
  CalendarsDirty.set("r.ics", false);

  ASSERT_TRUE(dismiss_reminder(found[0], utc(2026, 12, 18, 9, 46)));
  const std::string after = bytes();
  EXPECT_NE(after.find("TRIGGER:-PT15M\r\nACKNOWLEDGED:20261218T094600Z\r\nEND:VALARM"), std::string::npos) << after;
  // Nothing else changed: without the new line the bytes are the old ones.
  std::string without = after;
  // 31 is the length of the line: 13 characters up to and including the colon, 16 for the moment
  // and 2 for CRLF.
  without.erase(without.find("ACKNOWLEDGED:20261218T094600Z\r\n"), 31);
  EXPECT_EQ(without, before);
  EXPECT_TRUE(*CalendarsDirty.find("r.ics"));
  // The whole day is asked for, so this covers the e-mail alarm's moment at 08:00 as well.
  EXPECT_TRUE(due(utc(2026, 12, 18, 0), utc(2026, 12, 19, 0)).empty());

  ASSERT_TRUE(undo_history().can_undo());
  EXPECT_EQ(undo_history().undo_name(), "Dismiss reminder");
  // One undo must bring back the exact bytes and make the alarm due again.
  ASSERT_TRUE(undo_history().undo());
  EXPECT_EQ(bytes(), before);
  EXPECT_EQ(due(utc(2026, 12, 18, 9), utc(2026, 12, 18, 10)).size(), 1u);
}

TEST_F(Reminders, SnoozeAddsARelatedAlarmAndDismissingItAcknowledgesTheOriginal) {
  load_calendar_text("r.ics", "r.ics", calendar(event("talk", ":20261218T100000Z", display(":-PT15M"))));
  const UtcSeconds rang = utc(2026, 12, 18, 9, 45);
  // Asks for the single second at which the alarm rings, 09:45 UTC, 15 minutes before the start.
  auto found = due(rang, rang);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_TRUE(snooze_reminder(found[0], rang, 5 * 60));
  EXPECT_EQ(undo_history().undo_name(), "Snooze reminder");

  // The original got a UID, which the snooze alarm names; both are read back.
  std::vector<Alarm> alarms = read_alarms(*found[0].record->veventobj);
  ASSERT_EQ(alarms.size(), 2u);
  ASSERT_FALSE(alarms[0].uid.empty());
  // Snoozing acknowledges the original at the moment of the answer, which keeps it from ringing
  // again beside the new alarm.
  EXPECT_EQ(alarms[0].acknowledged, rang);
  EXPECT_EQ(alarms[1].snooze_of, alarms[0].uid);
  EXPECT_EQ(alarms[1].trigger.anchor, AlarmTrigger::Anchor::Absolute);
  // Counted from the moment of the answer: 09:45 plus 300 seconds is 09:50, the trigger looked for
  // in the bytes below.
  EXPECT_EQ(alarms[1].trigger.at, rang + 300);
  EXPECT_EQ(alarms[1].description, "x");
  EXPECT_NE(bytes().find("TRIGGER;VALUE=DATE-TIME:20261218T095000Z\r\nRELATED-TO;RELTYPE=SNOOZE:"), std::string::npos);

  // Only the snooze alarm is due next; snoozed again, it is replaced.
  found = due(rang + 1, rang + 3600);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].due, rang + 300);
  ASSERT_TRUE(snooze_reminder(found[0], rang + 300, 15 * 60));
  alarms = read_alarms(*found[0].record->veventobj);
  // Still two alarms: the second snooze takes the place of the first and doesn't pile up beside
  // it. The original's acknowledgement moves on to 09:50, and the new trigger is 15 minutes after
  // that, at 10:05.
  ASSERT_EQ(alarms.size(), 2u);
  EXPECT_EQ(alarms[0].acknowledged, rang + 300);
  EXPECT_EQ(alarms[1].trigger.at, rang + 300 + 900);

  // Dismissed, the snooze alarm goes and the original is acknowledged.
  found = due(rang + 1, rang + 3600);
  ASSERT_EQ(found.size(), 1u);
  // 1200 seconds after the first ring is 10:05, the moment the second snooze is due.
  ASSERT_TRUE(dismiss_reminder(found[0], rang + 1200));
  alarms = read_alarms(*found[0].record->veventobj);
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].acknowledged, rang + 1200);
  EXPECT_TRUE(due(rang - 3600, rang + 86400).empty());
}

TEST_F(Reminders, AnEventDeletedOrChangedHasNoStaleReminder) {
  load_calendar_text("r.ics", "r.ics",
                     calendar(event("gone", ":20261218T100000Z", display(":-PT15M")) +
                              event("moved", ":20261218T110000Z", display(":-PT15M"))));
  const auto found = due(utc(2026, 12, 18, 0), utc(2026, 12, 18, 23));
  ASSERT_EQ(found.size(), 2u);
  apply(StoreEdit::remove(found[0].record));
  // A copy, so that the component held by the store isn't changed before the edit is applied.
  auto moved = ical::deep_copy(*found[1].record->veventobj);
  moved->replace(ical::Property("DTSTART", "", "20261218T150000Z"));
  apply(StoreEdit::replace(found[1].record, moved));

  const auto now_due = due(utc(2026, 12, 18, 0), utc(2026, 12, 18, 23));
  ASSERT_EQ(now_due.size(), 1u);
  EXPECT_EQ(now_due[0].summary, "moved");
  EXPECT_EQ(now_due[0].due, utc(2026, 12, 18, 14, 45));
  // Moving the event gives its reminder another key, although the summary and the alarm are the
  // same, so the old and new reminders can be told apart.
  EXPECT_NE(now_due[0].key, found[1].key);
  // Answering the deleted one's old reminder writes nothing.
  const std::string before = bytes();
  // This reminder was found before the delete, so its record is no longer in the store; the answer
  // must be false and the calendar left as it was.
  EXPECT_FALSE(dismiss_reminder(found[0], utc(2026, 12, 18, 9, 50)));
  EXPECT_EQ(bytes(), before);
}

// A finder kept across edits, told of each one as the windows' listener
// tells the scheduler's, must answer as a finder made anew.
class KeptFinder : public Reminders {
 protected:
  // The calendar loaded afresh, a finder made of it, and every edit told to it.
  void start() {
    // Takes off the listener of the round before, so that the loading below isn't told to the old
    // finder. The history starts afresh too, which keeps an undo within its own round.
    set_store_edit_listener(nullptr);
    undo_history() = UndoHistory();
    undo_history().start_recording();
    load_calendar_text(
        "r.ics", "r.ics",
        calendar(event("single", ":20261218T100000Z", display(":-PT15M")) +
                 event("plain", ":20261219T100000Z", "") +
                 // Tuesdays at 09:00 Berlin; the 22nd moved to 11:00.
                 event("weekly", ";TZID=Europe/Berlin:20261215T090000",
                       "RRULE:FREQ=WEEKLY;COUNT=4\r\n" + display(":-PT10M")) +
                 event("weekly", ";TZID=Europe/Berlin:20261222T110000",
                       "RECURRENCE-ID;TZID=Europe/Berlin:20261222T090000\r\n" + display(":-PT10M")) +
                 // Daily, floating, rung at each end.
                 event("daily", ":20261214T070000", "DTEND:20261214T080000\r\nRRULE:FREQ=DAILY;COUNT=10\r\n" +
                       display(";RELATED=END:PT0S")) +
                 event("absolute", ":20261230T100000Z", display(";VALUE=DATE-TIME:20261220T120000Z"))));
    // Made after the calendar is loaded and before the listener is set: the finder begins with the
    // full tables, and from then on learns of changes through the listener.
    kept = std::make_unique<ReminderFinder>();
    // An edit of a whole calendar has no single event to pass on, so the finder is made again. Any
    // other edit hands over the component that left and the one that came, with null for the
    // latter on a removal.
    set_store_edit_listener([this](const StoreEdit& done, const std::optional<Edate>&, const ical::Component* left) {
      if (done.kind == StoreEdit::Kind::Calendar) kept = std::make_unique<ReminderFinder>();
      else kept->take_in(done.record->calendar, left, done.kind == StoreEdit::Kind::Remove ? nullptr : done.component);
    });
  }
  void TearDown() override {
    // The listener holds this fixture's pointer and uses kept, so it must go before either of them
    // does.
    set_store_edit_listener(nullptr);
    kept.reset();
    Reminders::TearDown();
  }

  // Writes a finder's answers as lines of text, so that two finders can be compared and a
  // difference read. The span, 13 December to 10 January, covers the dates that start() loads, and
  // each line carries the key, the alarm's index and whether the event is the record's own
  // component or not.
  static std::vector<std::string> described(const ReminderFinder& finder) {
    std::vector<std::string> lines;
    for (const DueReminder& r : finder.between(utc(2026, 12, 13, 0), utc(2027, 1, 10, 0))) {
      const ical::DateTimeValue& s = r.local_start;
      std::string key = r.key;
      // Line breaks in a key become bars, to keep each reminder on one line.
      std::replace(key.begin(), key.end(), '\n', '|');
      lines.push_back(format_utc_moment(r.due) + " " + r.summary + " #" + std::to_string(r.alarm.index) + " from " +
                      std::to_string(s.month) + "-" + std::to_string(s.day) + " " + std::to_string(s.hour) + ":" +
                      std::to_string(s.minute) + (r.record && r.record->veventobj == r.vevent ? " own" : " series") +
                      " key " + key);
    }
    // Asks next_after as well as between. The "absolute" alarm rings exactly at this moment and so
    // isn't the answer; before any edit that is the daily event's end on the 21st, 07:00 UTC.
    if (const auto next = finder.next_after(utc(2026, 12, 20, 12), 10 * 86400))
      lines.push_back("next " + format_utc_moment(*next));
    return lines;
  }
  static std::string listed(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }

  // The event of r.ics with `uid`: its override with `overriding`, else the other.
  static ical::ComponentPtr held(const std::string& uid, bool overriding = false) {
    for (const auto& item : (*CalendarsTable.find("r.ics"))->items())
      if (const auto* c = std::get_if<ical::ComponentPtr>(&item)) {
        const ical::Property* u = (*c)->find("UID");
        // A series and its override share a UID, so the presence of RECURRENCE-ID has to tell them
        // apart.
        if ((*c)->name() == "VEVENT" && u && u->value() == uid && (*c)->has("RECURRENCE-ID") == overriding)
          return *c;
      }
    ADD_FAILURE() << "no event " << uid;
    return nullptr;
  }
  // Wraps the event in a calendar, parses that and returns the first component inside, so the text
  // should hold one event.
  static ical::ComponentPtr parsed(const std::string& text) {
    const ical::ComponentPtr cal = ical::parse_calendar(calendar(text));
    for (const auto& item : cal->items())
      if (const auto* c = std::get_if<ical::ComponentPtr>(&item)) return *c;
    return nullptr;
  }
  // Finds the component by uid first, then the record that the store keeps for it, since an edit
  // is addressed to a record.
  static void replace_with(const std::string& uid, const std::string& text, bool overriding = false) {
    const ical::ComponentPtr old = held(uid, overriding);
    apply(StoreEdit::replace(record_holding("r.ics", *old), parsed(text)));
  }
  static void add_event(const std::string& text) {
    // The record is given nothing but its calendar's name; the event's content comes with the
    // parsed component.
    auto record = std::make_shared<EventData>();
    record->calendar = "r.ics";
    apply(StoreEdit::add(record, parsed(text)));
  }
  // Asks the kept finder, not a new one, so that a reminder answered in the edits below comes from
  // the finder under test.
  DueReminder first_due_of(const std::string& summary) {
    for (DueReminder& r : kept->between(utc(2026, 12, 13, 0), utc(2027, 1, 10, 0)))
      if (r.summary == summary) return r;
    ADD_FAILURE() << "nothing due for " << summary;
    return {};
  }

  std::unique_ptr<ReminderFinder> kept;
};

// Each round loads the calendar again, notes the answers, makes one kind of edit and compares the
// kept finder with one built from the edited store. As the rounds share nothing, edits can be
// added or reordered freely.
TEST_F(KeptFinder, AfterEachEditAnswersAsAFinderMadeAnew) {
  const std::string weekly_start = ";TZID=Europe/Berlin:20261215T090000";
  const std::vector<std::pair<std::string, std::function<void()>>> edits = {
      {"a single event moved",
       [] { replace_with("single", event("single", ":20261221T150000Z", display(":-PT15M"))); }},
      {"a single event deleted", [] { apply(StoreEdit::remove(record_holding("r.ics", *held("single")))); }},
      {"a delete undone",
       [] {
         apply(StoreEdit::remove(record_holding("r.ics", *held("single"))));
         ASSERT_TRUE(undo_history().undo());
         // The answer must change: move the other one too.
         replace_with("plain", event("plain", ":20261219T100000Z", display(":-PT1H")));
       }},
      {"an alarm given to an event without one",
       [] { replace_with("plain", event("plain", ":20261219T100000Z", display(":-PT1H"))); }},
      {"an event cancelled",
       [] {
         replace_with("single", event("single", ":20261218T100000Z", "STATUS:CANCELLED\r\n" + display(":-PT15M")));
       }},
      {"an event added", [] { add_event(event("new", ":20261224T180000Z", display(":-P1D"))); }},
      {"a series' alarm changed",
       [weekly_start] {
         // The ring moves from 08:50 to 07:00 Berlin time on the series' own dates, while the
         // override of the 22nd keeps its own alarm of ten minutes.
         replace_with("weekly", event("weekly", weekly_start, "RRULE:FREQ=WEEKLY;COUNT=4\r\n" + display(":-PT2H")));
       }},
      {"a series' alarm removed",
       [weekly_start] { replace_with("weekly", event("weekly", weekly_start, "RRULE:FREQ=WEEKLY;COUNT=4\r\n")); }},
      {"a series' rule changed",
       [weekly_start] {
         // The rule now gives 20 days, 15 December to 3 January, so the finder must drop the
         // weekly dates and take up the daily ones, with the 22nd still overridden.
         replace_with("weekly", event("weekly", weekly_start, "RRULE:FREQ=DAILY;COUNT=20\r\n" + display(":-PT10M")));
       }},
      {"a series' alarm change undone",
       [weekly_start] {
         replace_with("weekly", event("weekly", weekly_start, "RRULE:FREQ=WEEKLY;COUNT=4\r\n" + display(":-PT2H")));
         replace_with("single", event("single", ":20261221T150000Z", display(":-PT15M")));
         ASSERT_TRUE(undo_history().undo());  // the single's move
         ASSERT_TRUE(undo_history().undo());  // the series' alarm
         // The two undos bring back the starting state, so a further edit is needed for the
         // answers to differ from those before.
         replace_with("plain", event("plain", ":20261219T100000Z", display(":-PT1H")));
       }},
      {"an override's alarm changed",
       [] {
         // True picks the override. Its ring moves from 10:50 to 10:15 Berlin time, and the other
         // dates of the series must stay as they are.
         replace_with("weekly",
                      event("weekly", ";TZID=Europe/Berlin:20261222T110000",
                            "RECURRENCE-ID;TZID=Europe/Berlin:20261222T090000\r\n" + display(":-PT45M")),
                      true);
       }},
      {"an override deleted",
       [] { apply(StoreEdit::remove(record_holding("r.ics", *held("weekly", true)))); }},
      {"an override added",
       [] {
         // Replaces the third weekly date, the 29th at 09:00. The finder must drop that date's
         // ring from the series and add one at 15:55 Berlin time, five minutes before the new
         // start.
         add_event(event("weekly", ";TZID=Europe/Berlin:20261229T160000",
                         "RECURRENCE-ID;TZID=Europe/Berlin:20261229T090000\r\n" + display(":-PT5M")));
       }},
      {"an absolute alarm moved",
       [] {
         replace_with("absolute", event("absolute", ":20261230T100000Z", display(";VALUE=DATE-TIME:20261222T120000Z")));
       }},
      {"a daily date dismissed",
       [this] { ASSERT_TRUE(dismiss_reminder(first_due_of("daily"), utc(2026, 12, 14, 7, 1))); }},
      {"a reminder snoozed",
       [this] { ASSERT_TRUE(snooze_reminder(first_due_of("single"), utc(2026, 12, 18, 9, 46), 900)); }},
      {"several edits in a row",
       [this] {
         // Snoozed a minute after the ring at 07:50 UTC, so the new alarm is due at 07:56. The
         // edits after it check that changes add up in the kept finder.
         ASSERT_TRUE(snooze_reminder(first_due_of("weekly"), utc(2026, 12, 15, 7, 51), 300));
         replace_with("single", event("single", ":20261227T150000Z", display(":-PT15M")));
         add_event(event("new", ":20261224T180000Z", display(":-P1D")));
         apply(StoreEdit::remove(record_holding("r.ics", *held("absolute"))));
       }},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    start();
    const std::vector<std::string> before = described(*kept);
    edit();
    const std::vector<std::string> after_kept = described(*kept);
    const std::vector<std::string> after_anew = described(ReminderFinder());
    // Guards the comparison below: if an edit changed nothing that is due, a finder that ignored
    // it would agree as well.
    EXPECT_NE(after_anew, before) << "the edit changed nothing due:\n" << listed(before);
    EXPECT_EQ(after_kept, after_anew) << "kept:\n" << listed(after_kept) << "anew:\n" << listed(after_anew);
  }
}

}  // namespace
