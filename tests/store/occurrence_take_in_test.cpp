// A kept index that takes in one event's edit must answer exactly as one
// made anew from the changed store (a series with its overrides, the
// versions of one event and plain events alike), and must refuse (so that
// it is made again) what it cannot find again: an edit of a calendar it
// read whole at once, or of a UID written with escapes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ical/component.h"
#include "ical/parse.h"
#include "store/load.h"
#include "store/occurrences.h"
#include "store/store_edit.h"
#include "store/tables.h"
#include "store/view_settings.h"
#include "store_fixture.h"

namespace {

using mobrin::Edate;
using mobrin::EventDataPtr;
using mobrin::StoreEdit;

std::string calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + events + "END:VCALENDAR\r\n";
}

std::string event(const std::string& uid, const std::string& start, const std::string& extra = "") {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20200101T000000Z\r\nDTSTART" + start + "\r\nSUMMARY:" + uid +
         "\r\n" + extra + "END:VEVENT\r\n";
}

ical::ComponentPtr vevent(const std::string& text) {
  const ical::ComponentPtr cal = ical::parse_calendar(calendar(text));
  for (const auto& item : cal->items())
    if (const auto* c = std::get_if<ical::ComponentPtr>(&item)) return *c;
  return nullptr;
}

EventDataPtr filed(const Edate& day, const std::string& uid) {
  const auto it = mobrin::EventsTable.find(day);
  if (it == mobrin::EventsTable.end()) return nullptr;
  const EventDataPtr* r = it->second.find(uid);
  return r ? *r : nullptr;
}

std::string day_text(const std::optional<Edate>& day) { return day ? day->as_string() : "none"; }

// What a month shows, one line per occurrence, with the days Find would
// jump to for each record shown.
std::vector<std::string> shown(const mobrin::OccurrenceIndex& index) {
  std::vector<std::string> lines;
  for (const auto& day : index.days(Edate(2, 25, 2024), Edate(4, 6, 2024)))
    for (const auto& o : day.occurrences)
      lines.push_back(day.date.as_string() + " " + o.record->calendar + " " + o.record->uid + " " +
                      (mobrin::shows_start_time(o) ? mobrin::start_time_text(o) : "-") + " " + o.record->summary +
                      " first " + day_text(index.first_day_of(*o.record)) + " next " +
                      day_text(index.next_day_of(*o.record, Edate(3, 10, 2024))));
  return lines;
}

// The edit's calendar, and what left and came, as the windows hear them.
struct Done {
  std::string calendar;
  const ical::Component* left = nullptr;
  const ical::Component* came = nullptr;
  ical::ComponentPtr kept_left = nullptr;  // held as the undo history holds it
};

Done add(const std::string& cal, const std::string& text) {
  auto record = std::make_shared<mobrin::EventData>();
  record->calendar = cal;
  const ical::ComponentPtr c = vevent(text);
  mobrin::apply(StoreEdit::add(record, c));
  return {cal, nullptr, c.get()};
}

Done replace(const Edate& day, const std::string& uid, const std::string& text) {
  const EventDataPtr record = filed(day, uid);
  const ical::ComponentPtr old = record->veventobj, c = vevent(text);
  mobrin::apply(StoreEdit::replace(record, c));
  return {record->calendar, old.get(), c.get(), old};
}

Done remove(const Edate& day, const std::string& uid) {
  const EventDataPtr record = filed(day, uid);
  mobrin::apply(StoreEdit::remove(record));
  return {record->calendar, record->veventobj.get(), nullptr, record->veventobj};
}

class OccurrenceTakeIn : public storetest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    setenv("TZ", "Europe/London", 1);
    tzset();
    mobrin::load_calendar_text(
        "a.ics", "a.ics",
        calendar(event("s1", ":20240305T100000", "DTEND:20240305T110000\r\n") +
                 event("s2", ";VALUE=DATE:20240306") +
                 event("weekly", ":20240301T080000", "RRULE:FREQ=WEEKLY;COUNT=6\r\n") +
                 event("weekly", ":20240315T093000", "RECURRENCE-ID:20240315T080000\r\n") +
                 event("v", ":20240307T100000", "SEQUENCE:1\r\n") + event("v", ":20240308T100000", "SEQUENCE:2\r\n") +
                 event("long", ";VALUE=DATE:20240311", "DTEND;VALUE=DATE:20240316\r\n")));
    // Two events of one uid and date: the table files one, so this
    // calendar's events are all read when the index is made.
    mobrin::load_calendar_text("b.ics", "b.ics",
                               calendar(event("h", ":20240306T090000") + event("h", ":20240306T180000")));
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
    StoreTest::TearDown();
  }
};

TEST_F(OccurrenceTakeIn, TakesInEditsAsANewIndexWouldShowThemAndRefusesWhatItCannotFindAgain) {
  struct Case {
    const char* what;
    std::function<Done()> edit;
    bool taken;
    std::function<Done()> then = nullptr;  // a second edit of the same change
  };
  const Case cases[] = {
      {"a new timed event in another zone",
       [] {
         return add("a.ics", event("new", ";TZID=America/New_York:20240309T220000",
                                   "DTEND;TZID=America/New_York:20240309T230000\r\n"));
       },
       true},
      {"a move to another day and time",
       [] { return replace(Edate(3, 5, 2024), "s1", event("s1", ":20240320T150000", "DTEND:20240320T160000\r\n")); },
       true},
      {"a delete", [] { return remove(Edate(3, 6, 2024), "s2"); }, true},
      {"an event with no UID", [] { return add("a.ics", "BEGIN:VEVENT\r\nDTSTART:20240312T100000\r\nEND:VEVENT\r\n"); },
       true},
      {"another event of a UID already there", [] { return add("a.ics", event("s2", ";VALUE=DATE:20240322")); },
       true},
      {"an event given a rule", [] { return replace(Edate(3, 5, 2024), "s1", event("s1", ":20240305T100000",
                                                                                    "RRULE:FREQ=DAILY\r\n")); },
       true},
      {"a series deleted", [] { return remove(Edate(3, 1, 2024), "weekly"); }, true},
      {"a series' override deleted", [] { return remove(Edate(3, 15, 2024), "weekly"); }, true},
      {"a series moved an hour later, its override kept",
       [] {
         return replace(Edate(3, 1, 2024), "weekly", event("weekly", ":20240301T090000", "RRULE:FREQ=WEEKLY;COUNT=6\r\n"));
       },
       true},
      {"a series made daily and longer",
       [] {
         return replace(Edate(3, 1, 2024), "weekly",
                        event("weekly", ":20240301T080000", "RRULE:FREQ=DAILY;COUNT=40\r\nDTEND:20240301T100000\r\n"));
       },
       true},
      {"one date of a series moved to another day",
       [] { return add("a.ics", event("weekly", ":20240323T120000", "RECURRENCE-ID:20240322T080000\r\n")); }, true},
      {"a series split before its fourth date",
       [] {
         return replace(Edate(3, 1, 2024), "weekly",
                        event("weekly", ":20240301T080000", "RRULE:FREQ=WEEKLY;UNTIL=20240321T235959Z\r\n"));
       },
       true,
       [] {
         return add("a.ics",
                    event("later", ":20240322T070000", "RRULE:FREQ=WEEKLY;COUNT=3\r\nDTEND:20240322T080000\r\n"));
       }},
      {"a new series in another zone",
       [] {
         return add("a.ics", event("ny", ";TZID=America/New_York:20240302T210000",
                                   "RRULE:FREQ=DAILY;INTERVAL=3;UNTIL=20240401T000000Z\r\n"));
       },
       true},
      {"a series becoming a plain event",
       [] { return replace(Edate(3, 1, 2024), "weekly", event("weekly", ":20240304T080000")); }, true},
      {"one of two versions deleted", [] { return remove(Edate(3, 8, 2024), "v"); }, true},
      {"an event of many days deleted", [] { return remove(Edate(3, 11, 2024), "long"); }, true},
      {"an event of many days moved",
       [] {
         return replace(Edate(3, 11, 2024), "long",
                        event("long", ";VALUE=DATE:20240304", "DTEND;VALUE=DATE:20240309\r\n"));
       },
       true},
      {"an event of a calendar read at once", [] { return add("b.ics", event("b2", ":20240307T090000")); }, false},
      {"a UID with an escape", [] { return add("a.ics", event("x\\,y", ":20240307T090000")); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();  // each case on a store of its own
    SetUp();
    const mobrin::ViewSettings on{true, true, true, true};
    mobrin::OccurrenceIndex kept(on);
    shown(kept);  // the kept one has answered before, as a window's has
    const Done done = c.edit();
    ASSERT_EQ(kept.take_in(done.calendar, done.left, done.came), c.taken);
    if (c.then) {
      const Done second = c.then();
      ASSERT_TRUE(kept.take_in(second.calendar, second.left, second.came));
    }
    if (c.taken) {
      EXPECT_EQ(shown(kept), shown(mobrin::OccurrenceIndex(on)));
    }
  }
}

// Deletes, moves and a series' change, and their undos, each taken in one
// after the other: the index follows the store through a run of edits.
TEST_F(OccurrenceTakeIn, FollowsARunOfEditsAndTheirUndos) {
  const mobrin::ViewSettings on{true, true, true, true};
  mobrin::OccurrenceIndex kept(on);
  const std::vector<std::string> before = shown(kept);
  std::vector<StoreEdit> undos;
  auto take = [&](const StoreEdit& edit) {
    const EventDataPtr record = edit.record;
    const ical::ComponentPtr old = record->veventobj;
    undos.push_back(mobrin::apply(edit));
    const auto* left = edit.kind == StoreEdit::Kind::Add ? nullptr : old.get();
    const auto* came = edit.kind == StoreEdit::Kind::Remove ? nullptr : edit.component.get();
    ASSERT_TRUE(kept.take_in(record->calendar, left, came));
    EXPECT_EQ(shown(kept), shown(mobrin::OccurrenceIndex(on)));
  };
  take(StoreEdit::remove(filed(Edate(3, 5, 2024), "s1")));
  take(StoreEdit::replace(filed(Edate(3, 6, 2024), "s2"), vevent(event("s2", ";VALUE=DATE:20240402"))));
  take(StoreEdit::replace(filed(Edate(3, 1, 2024), "weekly"),
                          vevent(event("weekly", ":20240302T080000", "RRULE:FREQ=WEEKLY;COUNT=3\r\n"))));
  take(StoreEdit::remove(filed(Edate(3, 15, 2024), "weekly")));
  while (!undos.empty()) {
    const StoreEdit undo = undos.back();
    undos.pop_back();
    take(undo);
    undos.pop_back();  // the redo it returned
  }
  EXPECT_EQ(shown(kept), before);
}

}  // namespace
