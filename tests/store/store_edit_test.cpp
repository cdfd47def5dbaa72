// The store's one door for edits: each edit keeps the table in step with
// the calendar, keeps the record object, tells the listener, and its
// inverse gives back the calendar's bytes; a refused edit changes nothing.
// A pasted copy is the user's own event, tied to nothing of the original.
#include "store/store_edit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ical/parse.h"
#include "ical/write.h"
#include "store/event_copy.h"
#include "store/event_fields.h"
#include "store/load.h"
#include "store/tables.h"
#include "store_fixture.h"

using namespace mobrin;
using namespace storetest;

namespace {

// One listener call, copied into plain values so that a test can check it after later edits have
// moved the record on. filed_before is empty when the record was not filed under any day, as when
// a removed event is put back.
struct Heard {
  StoreEdit::Kind kind;
  // Holds the calendar's name when the edit carries no record.
  std::string uid;
  std::optional<Edate> filed_before;
};

class StoreEditTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    put_fixture("basic.ics");
    traced([] { parse_ics_files(); });
    // The tests read this flag to see whether an edit marked the calendar as changed, so it has to
    // start out false whatever the load left in it.
    CalendarsDirty.set("basic.ics", false);
    // Set after the load, so that heard holds only what the test's own edits report.
    set_store_edit_listener([this](const StoreEdit& done, const std::optional<Edate>& before, const ical::Component*) {
      heard.push_back({done.kind, done.record ? done.record->uid : done.calendar, before});
    });
  }
  void TearDown() override {
    // The listener captures this test object but is held outside it, so it has to go first;
    // otherwise an edit in a later test would write into a destroyed vector.
    set_store_edit_listener(nullptr);
    StoreTest::TearDown();
  }
  static std::string bytes() { return ical::serialize(*CalendarsTable.at("basic.ics")); }
  // Gives null both when the day has no entry and when the day lacks the uid, so one call can also
  // prove that an event is gone. The result is the stored pointer itself, so comparing it checks
  // for the same object, not for equal content.
  static EventDataPtr filed(const Edate& day, const std::string& uid) {
    const auto it = EventsTable.find(day);
    if (it == EventsTable.end()) return nullptr;
    const EventDataPtr* r = it->second.find(uid);
    return r ? *r : nullptr;
  }
  // A copy of the record's component with DTSTART and SUMMARY replaced.
  static ical::ComponentPtr changed(const EventData& record, const std::string& dtstart, const std::string& summary) {
    auto copy = std::make_shared<ical::Component>(*record.veventobj);
    copy->replace(ical::Property("DTSTART", "", dtstart));
    // basic-2 starts without a SUMMARY, so this also covers adding a property, which the inverse
    // must take away again.
    copy->replace(ical::Property("SUMMARY", "", summary));
    return copy;
  }
  std::vector<Heard> heard;
};

// Edate takes month, day, year: FEB3 is 3 February 2024, the 20240203 of the calendar text.
const Edate JAN10(1, 10, 2024), FEB3(2, 3, 2024);

TEST_F(StoreEditTest, ReplaceRefilesTheSameRecordAndItsInverseGivesBackEveryByte) {
  const std::string original = bytes();
  const EventDataPtr record = filed(JAN10, "basic-2");
  ASSERT_TRUE(record);
  // Taken before the edit, because apply gives the record another component.
  const ical::ComponentPtr old = record->veventobj;

  const StoreEdit undo = apply(StoreEdit::replace(record, changed(*record, "20240203T090000", "Moved")));
  EXPECT_EQ(filed(FEB3, "basic-2"), record) << "the same object, under its new date";
  EXPECT_EQ(filed(JAN10, "basic-2"), nullptr);
  EXPECT_EQ(record->summary, "Moved");
  EXPECT_NE(record->veventobj, old) << "a new component, the old one kept for the inverse";
  EXPECT_EQ(old->find("SUMMARY"), nullptr) << "the old component itself is unchanged";
  EXPECT_TRUE(*CalendarsDirty.find("basic.ics"));
  EXPECT_NE(bytes().find("DTSTART:20240203T090000"), std::string::npos);

  // The inverse goes through apply like any other edit, so the listener hears it as well and heard
  // ends up with two entries.
  apply(undo);
  EXPECT_EQ(bytes(), original);
  EXPECT_EQ(filed(JAN10, "basic-2"), record);
  EXPECT_EQ(filed(FEB3, "basic-2"), nullptr);
  EXPECT_EQ(record->summary, "");
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].kind, StoreEdit::Kind::Replace);
  EXPECT_EQ(heard[0].filed_before, JAN10);
  // When the inverse ran, the first edit had already moved the record to 3 February, so that is
  // its date before.
  EXPECT_EQ(heard[1].filed_before, FEB3);
}

TEST_F(StoreEditTest, RemoveAndItsInversePutTheEventBackWhereItWas) {
  const std::string original = bytes();
  const EventDataPtr first = filed(JAN10, "basic-1");
  ASSERT_TRUE(first);
  const StoreEdit undo = apply(StoreEdit::remove(first));
  EXPECT_EQ(filed(JAN10, "basic-1"), nullptr);
  EXPECT_EQ(bytes().find("basic-1"), std::string::npos);
  EXPECT_TRUE(first->veventobj) << "the record keeps its detached component";

  // Applying an inverse returns an inverse in turn: undoing the removal hands back a Remove, ready
  // to serve as the redo.
  const StoreEdit redo = apply(undo);
  EXPECT_EQ(bytes(), original) << "back before basic-2, not at the end";
  EXPECT_EQ(filed(JAN10, "basic-1"), first);
  EXPECT_EQ(first->summary, "Dentist, room 4");
  EXPECT_EQ(redo.kind, StoreEdit::Kind::Remove);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].filed_before, JAN10);
  // The record was in no day when the inverse put it back, so there is no earlier date to report.
  EXPECT_EQ(heard[1].filed_before, std::nullopt);
}

TEST_F(StoreEditTest, AddFilesANewRecordByItsStartAndTakesItsTexts) {
  EventFields f;
  f.summary = "Trip";
  f.all_day = true;
  f.start.date = FEB3;
  f.end.date = Edate(2, 5, 2024);
  // Only the uid and the calendar are filled in. The summary and the filing date checked below
  // must therefore come from the component.
  auto record = std::make_shared<EventData>();
  record->uid = "trip-1";
  record->calendar = "basic.ics";
  const StoreEdit undo = apply(StoreEdit::add(record, new_event(f, "trip-1")));
  EXPECT_EQ(filed(FEB3, "trip-1"), record);
  EXPECT_EQ(record->summary, "Trip");
  EXPECT_EQ(record->veventobj, CalendarsTable.at("basic.ics")->children("VEVENT").back());
  apply(undo);
  EXPECT_EQ(filed(FEB3, "trip-1"), nullptr);
  EXPECT_EQ(CalendarsTable.at("basic.ics")->children("VEVENT").size(), 2u);
}

TEST_F(StoreEditTest, ARefusedEditChangesNothing) {
  const std::string original = bytes();
  const EventDataPtr record = filed(JAN10, "basic-2");
  auto no_start = std::make_shared<ical::Component>(*record->veventobj);
  no_start->remove_all("DTSTART");
  // Has the uid and calendar name of basic-2 but a component of its own, so a check by uid alone
  // would take it for the filed record.
  auto stranger = std::make_shared<EventData>(*record);
  stranger->veventobj = std::make_shared<ical::Component>(*record->veventobj);  // in no calendar
  auto elsewhere = std::make_shared<EventData>(*record);
  elsewhere->calendar = "missing.ics";

  const struct {
    const char* what;
    StoreEdit edit;
  } refused[] = {
      {"a component no day can show", StoreEdit::replace(record, no_start)},
      {"a record whose component is not in its calendar", StoreEdit::replace(stranger, no_start)},
      {"a record not in its calendar removed", StoreEdit::remove(stranger)},
      {"an unknown calendar", StoreEdit::add(elsewhere, std::make_shared<ical::Component>(*record->veventobj))},
      {"an added event without a start", StoreEdit::add(std::make_shared<EventData>(*stranger), no_start)},
  };
  // The cases run one after another on the same store, so each also relies on the refusals before
  // it having left the bytes, the filing and the dirty flag as they were.
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_ANY_THROW(apply(r.edit));
    EXPECT_EQ(bytes(), original);
    EXPECT_EQ(filed(JAN10, "basic-2"), record);
    EXPECT_FALSE(*CalendarsDirty.find("basic.ics"));
  }
  EXPECT_TRUE(heard.empty());
}

TEST_F(StoreEditTest, AWholeCalendarReadAgainRefilesItsEventsAndIsNoEditOfTheUsers) {
  const ical::ComponentPtr before = CalendarsTable.at("basic.ics");
  const EventDataPtr kept = filed(JAN10, "basic-1");
  // Compared with the loaded calendar, this tree lacks basic-1, has basic-2 on 3 February instead
  // of 10 January, and adds the all-day event fresh.
  const auto tree = ical::parse_calendar(
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:basic-2\r\nDTSTART:20240203T080000\r\nSUMMARY:Moved by "
      "another program\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:fresh\r\nDTSTART;VALUE=DATE:20240203\r\n"
      "END:VEVENT\r\nEND:VCALENDAR\r\n");
  const StoreEdit undo = apply(StoreEdit::whole_calendar("basic.ics", tree));
  EXPECT_EQ(CalendarsTable.at("basic.ics"), tree);
  EXPECT_EQ(filed(JAN10, "basic-1"), nullptr);
  EXPECT_EQ(filed(FEB3, "basic-2")->summary, "Moved by another program");
  EXPECT_TRUE(filed(FEB3, "fresh"));
  EXPECT_FALSE(*CalendarsDirty.find("basic.ics")) << "the file's content is no edit to save";

  apply(undo);
  EXPECT_EQ(CalendarsTable.at("basic.ics"), before);
  // Compares components, not records: the old tree comes back with its own components, while the
  // test leaves open whether the record object is the same one.
  EXPECT_EQ(filed(JAN10, "basic-1")->veventobj, kept->veventobj);
  EXPECT_EQ(filed(FEB3, "fresh"), nullptr);

  // A null tree takes the calendar out of the table and its events out of their days.
  apply(StoreEdit::whole_calendar("basic.ics", nullptr));  // the file went
  EXPECT_EQ(CalendarsTable.find("basic.ics"), nullptr);
  EXPECT_EQ(filed(JAN10, "basic-2"), nullptr);
  // The replacement, its inverse and the removal are each reported once, as one Calendar edit and
  // not as an edit per event.
  ASSERT_EQ(heard.size(), 3u);
  for (const Heard& h : heard) EXPECT_EQ(h.kind, StoreEdit::Kind::Calendar);
}

TEST(PastedCopy, KeepsTheAppointmentAndDropsWhatTiesItToTheOriginal) {
  const auto cal = ical::parse_calendar(
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:invite-7\r\nDTSTAMP:20240101T000000Z\r\nSEQUENCE:4\r\n"
      "DTSTART;TZID=Europe/Berlin:20240110T093000\r\nDTEND;TZID=Europe/Berlin:20240110T110000\r\n"
      "RRULE:FREQ=WEEKLY\r\nEXDATE;TZID=Europe/Berlin:20240117T093000\r\nSUMMARY:Review\r\n"
      "LOCATION:Room 2\r\nORGANIZER:mailto:boss@example.org\r\nATTENDEE;CN=Me:mailto:me@example.org\r\n"
      "X-OWN-NOTE:keep me\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:Soon\r\n"
      "END:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  const ical::ComponentPtr source = cal->children("VEVENT").at(0);
  const std::string source_bytes = ical::serialize(*cal);
  // The move is worked out on the fields alone; pasted_copy then combines them with the source
  // component, which supplies what the fields don't carry, such as X-OWN-NOTE.
  const EventFields moved = fields_moved_to(read_fields(*source), Edate(3, 1, 2024));
  const ical::ComponentPtr copy = pasted_copy(*source, moved, "new-uid-1");

  const EventFields got = read_fields(*copy);
  // 10 January 09:30 to 11:00 becomes 1 March 09:30 to 11:00: the day changes, while the clock
  // times and the zone stay.
  EXPECT_EQ(got.start, (WallTime{Edate(3, 1, 2024), 9, 30, 0}));
  EXPECT_EQ(got.end, (WallTime{Edate(3, 1, 2024), 11, 0, 0}));
  EXPECT_EQ(got.zone, "Europe/Berlin");
  EXPECT_EQ(got.location, "Room 2");
  EXPECT_EQ(got.summary, "Review");
  EXPECT_EQ(std::string(copy->find("UID")->value()), "new-uid-1");
  for (const char* gone : {"RRULE", "EXDATE", "ORGANIZER", "ATTENDEE", "RECURRENCE-ID", "SEQUENCE"})
    EXPECT_FALSE(copy->has(gone)) << gone;
  EXPECT_TRUE(copy->has("X-OWN-NOTE"));
  const auto alarms = copy->children("VALARM");
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_NE(alarms[0], source->children("VALARM").at(0)) << "its own alarm, not the original's";
  EXPECT_EQ(ical::serialize(*cal), source_bytes) << "the original is untouched";

  // An alarm the form dropped does not come along.
  EventFields without = moved;
  // The source still has its VALARM here, so the empty result shows that the reminders in the
  // fields decide which alarms are copied.
  without.reminders.clear();
  EXPECT_TRUE(pasted_copy(*source, without, "new-uid-2")->children("VALARM").empty());
}

TEST(PastedCopy, MovingKeepsTheLengthAcrossMonthAndYearEnds) {
  EventFields f;
  f.all_day = false;
  f.start = {Edate(12, 31, 2024), 23, 0, 0};
  f.end = {Edate(1, 1, 2025), 1, 30, 0};
  // The start moves 59 days, from 31 December to 28 February, and the end must move by the same
  // 59. 1 January then becomes 1 March, as 2025 has no 29 February, and the event still lasts two
  // and a half hours past midnight.
  const EventFields m = fields_moved_to(f, Edate(2, 28, 2025));
  EXPECT_EQ(m.start, (WallTime{Edate(2, 28, 2025), 23, 0, 0}));
  EXPECT_EQ(m.end, (WallTime{Edate(3, 1, 2025), 1, 30, 0}));
}

}  // namespace
