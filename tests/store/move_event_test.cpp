// Moving events by whole days, as dragging does: a single event keeps its
// time of day, length, UID and every other line; a copy is a new event; one
// date of a series becomes an override and the whole series moves with its
// exceptions and overrides. What a calendar then means is read back by an
// independent implementation (python3-recurring-ical-events).
#include "store/move_event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ical/write.h"
#include "store/identifiers.h"
#include "store/load.h"
#include "store/occurrences.h"
#include "store/queries.h"
#include "store/tables.h"
#include "store_fixture.h"
#include "support/reference_dates.h"

using namespace mobrin;
using testsupport::reference_dates;
using V = std::vector<std::string>;

namespace {

const std::string HEAD = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Move//EN\r\n";
const std::string TAIL = "END:VCALENDAR\r\n";

// Six Mondays at noon London time from 3 March 2025, 17 March left out,
// with a property of another program and an alarm that must stay.
const std::string SERIES =
    "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20250101T090000Z\r\n"
    "DTSTART;TZID=Europe/London:20250303T120000\r\nDTEND;TZID=Europe/London:20250303T130000\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=6\r\nEXDATE;TZID=Europe/London:20250317T120000\r\n"
    "SUMMARY:Standup\r\nX-OTHER;X-P=1:kept\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\nEND:VEVENT\r\n";
// 10 March moved to Tuesday 11 March, 15:00.
const std::string MOVED =
    "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20250102T090000Z\r\n"
    "RECURRENCE-ID;TZID=Europe/London:20250310T120000\r\n"
    "DTSTART;TZID=Europe/London:20250311T150000\r\nDTEND;TZID=Europe/London:20250311T160000\r\n"
    "SUMMARY:Moved\r\nEND:VEVENT\r\n";

ViewSettings repeats() {
  ViewSettings s;
  s.expandrepeats = true;
  return s;
}

// The lines of an event as a save writes them.
V lines_of(const ical::Component& vevent) {
  V out;
  std::string text = ical::serialize(vevent);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// Its lines but those a move rewrites.
V unmoved_lines(const ical::Component& vevent) {
  V out;
  for (const std::string& line : lines_of(vevent)) {
    bool moved = false;
    for (const char* name : {"DTSTART", "DTEND", "DURATION", "SEQUENCE", "DTSTAMP", "LAST-MODIFIED"})
      moved = moved || (line.starts_with(name) && (line[std::string(name).size()] == ':' ||
                                                   line[std::string(name).size()] == ';'));
    if (!moved) out.push_back(line);
  }
  return out;
}

// The line of property `name`, or "" when there is none.
std::string line_of(const ical::Component& vevent, const std::string& name) {
  for (const std::string& line : lines_of(vevent))
    if (line.starts_with(name + ":") || line.starts_with(name + ";")) return line;
  return "";
}

class MoveEventTest : public storetest::StoreTest {
 protected:
  void load(const std::string& events) {
    traced([&] { load_calendar_text("Calendars/a.ics", "a.ics", HEAD + events + TAIL); });
  }
  static std::string file() { return ical::serialize(*CalendarsTable.at("a.ics")); }
  static EventDataPtr filed(const Edate& date, const std::string& uid) {
    const auto day = EventsTable.find(date);
    if (day == EventsTable.end()) return nullptr;
    const EventDataPtr* r = day->second.find(uid);
    return r ? *r : nullptr;
  }
  static Occurrence occurrence_on(const Edate& date, const std::string& uid) {
    const std::vector<DayOccurrences> days = occurrences_in(date, date, repeats());
    for (const Occurrence& o : days.front().occurrences)
      if (o.record->uid == uid) return o;
    ADD_FAILURE() << "nothing of " << uid << " on " << date.as_string();
    return {};
  }
  void reset() {
    EventsTable.clear();
    CalendarsTable.clear();
    CalendarsDirty.clear();
  }
};

TEST_F(MoveEventTest, AnEventKeepsItsTimeOfDayLengthUidAndEveryOtherLine) {
  struct Case {
    const char* times;  // the event's start and end lines
    int days;
    Edate filed_after;
    const char* start_after;
    const char* end_after;  // DTEND or DURATION line
    const char* sequence_after;
  };
  const Case cases[] = {
      {"DTSTART;TZID=Europe/Berlin:20250310T093000\r\nDTEND;TZID=Europe/Berlin:20250310T103000\r\nSEQUENCE:3",
       2, Edate(3, 12, 2025), "DTSTART;TZID=Europe/Berlin:20250312T093000",
       "DTEND;TZID=Europe/Berlin:20250312T103000", "SEQUENCE:4"},
      // Written with a length, it keeps one; back over a month's end.
      {"DTSTART:20250310T230000Z\r\nDURATION:PT1H30M", -10, Edate(2, 28, 2025), "DTSTART:20250228T230000Z",
       "DURATION:PT1H30M", "SEQUENCE:1"},
      // Three whole days, into the next month.
      {"DTSTART;VALUE=DATE:20250310\r\nDTEND;VALUE=DATE:20250313", 20, Edate(3, 30, 2025),
       "DTSTART;VALUE=DATE:20250330", "DTEND;VALUE=DATE:20250402", "SEQUENCE:1"},
      // Past midnight, floating.
      {"DTSTART:20250310T230000\r\nDTEND:20250311T010000", 1, Edate(3, 11, 2025), "DTSTART:20250311T230000",
       "DTEND:20250312T010000", "SEQUENCE:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.times);
    reset();
    load(std::string("BEGIN:VEVENT\r\nUID:e1\r\nDTSTAMP:20250101T090000Z\r\n") + c.times +
         "\r\nSUMMARY:Dentist\r\nLOCATION:Main St\r\nX-OTHER;X-P=1:kept\r\nEND:VEVENT\r\n");
    const EventDataPtr record = filed(Edate(3, 10, 2025), "e1");
    ASSERT_TRUE(record);
    const std::string before = file();
    const ical::ComponentPtr old = record->veventobj;
    const StoreEdit undo = apply(moved_event(record, c.days));

    const ical::Component& now = *record->veventobj;
    EXPECT_NE(record->veventobj, old) << "a new component, the old one kept for undo";
    EXPECT_EQ(line_of(now, "DTSTART"), c.start_after);
    EXPECT_EQ(line_of(now, std::string(c.end_after).substr(0, std::string(c.end_after).find_first_of(";:"))),
              c.end_after);
    EXPECT_EQ(line_of(now, "SEQUENCE"), c.sequence_after);
    EXPECT_EQ(line_of(now, "DTSTAMP"), "DTSTAMP:" + icalendar_utc_datetime_now());
    EXPECT_EQ(line_of(now, "UID"), "UID:e1");
    EXPECT_EQ(unmoved_lines(now), unmoved_lines(*old));
    EXPECT_EQ(filed(c.filed_after, "e1"), record);
    EXPECT_FALSE(filed(Edate(3, 10, 2025), "e1"));
    EXPECT_TRUE(*CalendarsDirty.find("a.ics"));

    apply(undo);
    EXPECT_EQ(file(), before);
    EXPECT_EQ(filed(Edate(3, 10, 2025), "e1"), record);
  }
}

TEST_F(MoveEventTest, ACopyIsANewEventAndTheOriginalStays) {
  load(SERIES);
  const std::string before = file();
  // The copy of the series' date of 24 March, dropped a day later.
  const Occurrence o = occurrence_on(Edate(3, 24, 2025), "w1");
  const StoreEdit edit = copied_event(o.record, 1, &o.instance);
  apply(edit);
  const std::string uid = edit.record->uid;
  EXPECT_NE(uid, "w1");
  EXPECT_FALSE(uid.empty());
  EXPECT_EQ(filed(Edate(3, 25, 2025), uid), edit.record);
  const ical::Component& copy = *edit.record->veventobj;
  EXPECT_EQ(line_of(copy, "DTSTART"), "DTSTART;TZID=Europe/London:20250325T120000");
  EXPECT_EQ(line_of(copy, "DTEND"), "DTEND;TZID=Europe/London:20250325T130000");
  for (const char* gone : {"RRULE", "EXDATE", "SEQUENCE", "RECURRENCE-ID"}) EXPECT_EQ(line_of(copy, gone), "");
  EXPECT_EQ(line_of(copy, "X-OTHER"), "X-OTHER;X-P=1:kept");
  EXPECT_TRUE(copy.has_child("VALARM"));
  // The series is as it was; the calendar holds it and the copy.
  const std::string series_text = ical::serialize(*o.record->veventobj);
  EXPECT_EQ(HEAD + series_text + TAIL, before);
  EXPECT_EQ(reference_dates(file(), "2025-03-24", "2025-03-25"),
            (V{"2025-03-24 12:00 2025-03-24 13:00 Standup", "2025-03-25 12:00 2025-03-25 13:00 Standup"}));
}

TEST_F(MoveEventTest, OneDateOfASeriesBecomesAnOverrideAndTheOtherDatesStay) {
  load(SERIES);
  const std::string series_before = file();
  const Occurrence o = occurrence_on(Edate(3, 24, 2025), "w1");
  const StoreEdit edit = moved_series_date(o.record, o.instance, 2);
  apply(edit);
  const ical::Component& override_event = *edit.record->veventobj;
  EXPECT_EQ(edit.record->uid, "w1");
  EXPECT_EQ(line_of(override_event, "RECURRENCE-ID"), "RECURRENCE-ID;TZID=Europe/London:20250324T120000");
  EXPECT_EQ(line_of(override_event, "DTSTART"), "DTSTART;TZID=Europe/London:20250326T120000");
  EXPECT_EQ(line_of(override_event, "DTEND"), "DTEND;TZID=Europe/London:20250326T130000");
  for (const char* gone : {"RRULE", "EXDATE", "RDATE"}) EXPECT_EQ(line_of(override_event, gone), "");
  EXPECT_EQ(line_of(override_event, "X-OTHER"), "X-OTHER;X-P=1:kept");
  // The series itself is untouched; the override follows it.
  EXPECT_TRUE(file().starts_with(series_before.substr(0, series_before.size() - TAIL.size())));
  EXPECT_EQ(filed(Edate(3, 26, 2025), "w1"), edit.record);
  EXPECT_EQ(reference_dates(file(), "2025-03-01", "2025-04-30"),
            (V{"2025-03-03 12:00 2025-03-03 13:00 Standup", "2025-03-10 12:00 2025-03-10 13:00 Standup",
               "2025-03-26 12:00 2025-03-26 13:00 Standup", "2025-03-31 12:00 2025-03-31 13:00 Standup",
               "2025-04-07 12:00 2025-04-07 13:00 Standup"}));
}

TEST_F(MoveEventTest, TheWholeSeriesMovesWithItsExceptionsAndOverrides) {
  load(SERIES + MOVED);
  const Occurrence o = occurrence_on(Edate(3, 24, 2025), "w1");
  const std::vector<StoreEdit> edits = moved_series(o.record, 1);
  ASSERT_EQ(edits.size(), 2u);  // the series and its override
  for (const StoreEdit& e : edits) apply(e);
  const ical::Component& series = *edits[0].record->veventobj;
  EXPECT_EQ(line_of(series, "DTSTART"), "DTSTART;TZID=Europe/London:20250304T120000");
  EXPECT_EQ(line_of(series, "EXDATE"), "EXDATE;TZID=Europe/London:20250318T120000");
  EXPECT_EQ(line_of(series, "RRULE"), "RRULE:FREQ=WEEKLY;COUNT=6");
  EXPECT_EQ(line_of(series, "SEQUENCE"), "SEQUENCE:1");
  EXPECT_EQ(line_of(*edits[1].record->veventobj, "RECURRENCE-ID"),
            "RECURRENCE-ID;TZID=Europe/London:20250311T120000");
  EXPECT_EQ(reference_dates(file(), "2025-03-01", "2025-04-30"),
            (V{"2025-03-04 12:00 2025-03-04 13:00 Standup", "2025-03-12 15:00 2025-03-12 16:00 Moved",
               "2025-03-25 12:00 2025-03-25 13:00 Standup", "2025-04-01 12:00 2025-04-01 13:00 Standup",
               "2025-04-08 12:00 2025-04-08 13:00 Standup"}));
}

TEST_F(MoveEventTest, ARuleNamingItsDaysMovesOnlyWhereItsDatesMoveWithTheStart) {
  struct Case {
    const char* lines;  // the rule and dates after the series' start
    int days;
    const char* refused;  // a part of the message, or "" when it moves
    const char* rule_after;
  };
  const Case cases[] = {
      {"RRULE:FREQ=DAILY;UNTIL=20250310T120000Z", 2, "", "RRULE:FREQ=DAILY;UNTIL=20250312T120000Z"},
      {"RRULE:FREQ=WEEKLY;BYDAY=MO,WE", 14, "", "RRULE:FREQ=WEEKLY;BYDAY=MO,WE"},
      {"RRULE:FREQ=WEEKLY;BYDAY=MO,WE", 1, "names the days", ""},
      {"RRULE:FREQ=MONTHLY;BYDAY=1MO", 7, "names the days", ""},
      {"RRULE:FREQ=MONTHLY;BYMONTHDAY=3", 7, "names the days", ""},
      {"RDATE;VALUE=PERIOD:20250320T120000Z/PT1H", 1, "periods", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    reset();
    load(std::string("BEGIN:VEVENT\r\nUID:s1\r\nDTSTART:20250303T120000Z\r\nDTEND:20250303T130000Z\r\n") + c.lines +
         "\r\nSUMMARY:S\r\nEND:VEVENT\r\n");
    const std::string before = file();
    const EventDataPtr record = filed(Edate(3, 3, 2025), "s1");
    ASSERT_TRUE(record);
    if (*c.refused) {
      try {
        moved_series(record, c.days);
        ADD_FAILURE() << "moved";
      } catch (const MoveRefused& e) {
        EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
      }
      EXPECT_EQ(file(), before);
      continue;
    }
    for (const StoreEdit& e : moved_series(record, c.days)) apply(e);
    EXPECT_EQ(line_of(*record->veventobj, "RRULE"), c.rule_after);
  }
}

TEST_F(MoveEventTest, AnEndOrExceptionWrittenInUtcMovesByTheSeriesOwnClock) {
  // Daily at noon London time until 25 October 2025, written in UTC (11:00
  // in summer time), 23 October left out the same way. Summer time ends on
  // 26 October: a day later the last date is 12:00 UTC, and the rule's end
  // and the exception must say so, or the last date is lost and the
  // exception misses its date.
  load("BEGIN:VEVENT\r\nUID:d1\r\nDTSTART;TZID=Europe/London:20251020T120000\r\n"
       "DTEND;TZID=Europe/London:20251020T123000\r\nRRULE:FREQ=DAILY;UNTIL=20251025T110000Z\r\n"
       "EXDATE:20251023T110000Z\r\nSUMMARY:Walk\r\nEND:VEVENT\r\n");
  const EventDataPtr record = filed(Edate(10, 20, 2025), "d1");
  ASSERT_TRUE(record);
  for (const StoreEdit& e : moved_series(record, 1)) apply(e);
  EXPECT_EQ(line_of(*record->veventobj, "RRULE"), "RRULE:FREQ=DAILY;UNTIL=20251026T120000Z");
  EXPECT_EQ(line_of(*record->veventobj, "EXDATE"), "EXDATE:20251024T110000Z");
  auto walk = [](const char* day) {
    return std::string("2025-10-") + day + " 12:00 2025-10-" + day + " 12:30 Walk";
  };
  EXPECT_EQ(reference_dates(file(), "2025-10-01", "2025-10-31"),
            (V{walk("21"), walk("22"), walk("23"), walk("25"), walk("26")}));
}

}  // namespace
