// Leaving one date out of a repeating event: the EXDATE takes DTSTART's
// form (value type, TZID, UTC mark) and nothing else in the calendar
// changes; removing and updating a record wherever the table files it.
#include <gtest/gtest.h>

#include "ical/write.h"
#include "store/edit.h"
#include "store/event_record.h"
#include "store/load.h"
#include "store/queries.h"
#include "store/tables.h"
#include "store_fixture.h"

using namespace mobrin;
using namespace storetest;

namespace {

std::string calendar_with(const std::string& dtstart_line) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Exdate//EN\r\n"
         "BEGIN:VEVENT\r\nUID:r1\r\nDTSTAMP:20250101T000000Z\r\n" +
         dtstart_line +
         "\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:Weekly\r\nX-KEEP:me\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n";
}

class ExdateTest : public StoreTest {};

TEST_F(ExdateTest, TakesTheFormOfDtstartAndKeepsEveryOtherByte) {
  struct Case {
    const char* dtstart;
    ical::DateTimeValue instance;
    const char* exdate;
  };
  const Case cases[] = {
      {"DTSTART;VALUE=DATE:20250303", {2025, 3, 10}, "EXDATE;VALUE=DATE:20250310"},
      {"DTSTART:20250303T090000Z", {2025, 3, 10, true, 9, 0, 0}, "EXDATE:20250310T090000Z"},
      {"DTSTART:20250303T090000", {2025, 3, 10, true, 9, 0, 0}, "EXDATE:20250310T090000"},
      {"DTSTART;TZID=\"America/New_York\":20250303T233000", {2025, 3, 10, true, 23, 30, 0},
       "EXDATE;TZID=\"America/New_York\":20250310T233000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dtstart);
    EventsTable.clear();
    CalendarsTable.clear();
    CalendarsDirty.clear();
    const std::string text = calendar_with(c.dtstart);
    traced([&] { load_calendar_text("Calendars/a.ics", "a.ics", text); });
    const EventDataPtr record = *EventsTable.begin()->second.find("r1");
    add_exdate(record, c.instance);
    std::string want = text;
    want.insert(want.find("END:VEVENT"), std::string(c.exdate) + "\r\n");
    EXPECT_EQ(ical::serialize(*CalendarsTable.at("a.ics")), want);
    EXPECT_TRUE(*CalendarsDirty.find("a.ics"));
    EXPECT_TRUE(has_repeats(*record));
  }
}

TEST_F(ExdateTest, ShownEditsFindTheRecordWhereverTheTableFilesIt) {
  // Two events with one uid and date: the table holds the later, the
  // earlier is shown with a record of its own.
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Exdate//EN\r\n"
      "BEGIN:VEVENT\r\nUID:same\r\nDTSTART;VALUE=DATE:20250303\r\nSUMMARY:First\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:same\r\nDTSTART;VALUE=DATE:20250303\r\nSUMMARY:Second\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  traced([&] { load_calendar_text("Calendars/a.ics", "a.ics", text); });
  const Edate day(3, 3, 2025);
  const EventDataPtr filed = *EventsTable.at(day).find("same");
  ASSERT_EQ(filed->summary, "Second");
  EXPECT_EQ(filed_date(*filed), day);
  const auto vevents = CalendarsTable.at("a.ics")->children("VEVENT");
  ASSERT_EQ(vevents.size(), 2u);
  Edate date = day;
  const EventDataPtr hidden = make_event_record("a.ics", vevents[0], date);
  EXPECT_FALSE(filed_date(*hidden));

  // Shown on a later date of the week (as a span or repeat would be).
  EventData texts;
  texts.summary = "First, renamed";
  update_shown_event(Edate(3, 5, 2025), hidden, texts);
  EXPECT_EQ(hidden->summary, "First, renamed");
  EXPECT_EQ(filed->summary, "Second");  // the table's record is another event
  delete_shown_event(Edate(3, 5, 2025), hidden);
  EXPECT_EQ(CalendarsTable.at("a.ics")->children("VEVENT").size(), 1u);
  EXPECT_EQ(*EventsTable.at(day).find("same"), filed);
  delete_shown_event(Edate(3, 5, 2025), filed);
  EXPECT_FALSE(EventsTable.contains(day));
  EXPECT_TRUE(CalendarsTable.at("a.ics")->children("VEVENT").empty());
}

}  // namespace
