// Removing dates of a repeating event that has overrides: one date goes
// and no other comes back or moves, the whole series goes with every
// override, and every other byte of the calendar stays. What the view shows
// afterwards is asked of the occurrence view itself.
#include "store/series_edit.h"
#include "store/series_split.h"
#include "store/series_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ical/write.h"
#include "store/load.h"
#include "store/occurrences.h"
#include "store/queries.h"
#include "store/tables.h"
#include "store_fixture.h"
#include "support/reference_dates.h"

using namespace mobrin;

namespace {

const std::string HEAD = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Series//EN\r\n";
const std::string TAIL = "END:VCALENDAR\r\n";

// Six Mondays at noon London time from 3 March 2025, with a property of
// another program and an alarm that must stay.
const std::string SERIES =
    "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20250101T090000Z\r\n"
    "DTSTART;TZID=Europe/London:20250303T120000\r\nDTEND;TZID=Europe/London:20250303T130000\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=6\r\nSUMMARY:Standup\r\nX-OTHER;X-P=1:kept\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\nEND:VEVENT\r\n";
const std::string OTHER =
    "BEGIN:VEVENT\r\nUID:other\r\nDTSTAMP:20250101T090000Z\r\nDTSTART;VALUE=DATE:20250312\r\n"
    "SUMMARY:Trip\r\nEND:VEVENT\r\n";

std::string override_of(const std::string& rid_line, const std::string& start, const std::string& end,
                        const std::string& summary) {
  return "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20250102T090000Z\r\n" + rid_line + "\r\n" +
         "DTSTART;TZID=Europe/London:" + start + "\r\nDTEND;TZID=Europe/London:" + end + "\r\n" +
         "SUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

// The series' block with EXDATEs added after its properties.
std::string series_with(const std::vector<std::string>& exdates) {
  std::string s = SERIES;
  std::string lines;
  for (const std::string& e : exdates) lines += "EXDATE;TZID=Europe/London:" + e + "\r\n";
  s.insert(s.find("BEGIN:VALARM"), lines);
  return s;
}

ViewSettings repeats() {
  ViewSettings s;
  s.expandrepeats = true;
  return s;
}

class SeriesEditTest : public storetest::StoreTest {
 protected:
  void load(const std::string& events) {
    traced([&] { load_calendar_text("Calendars/a.ics", "a.ics", HEAD + events + TAIL); });
  }
  static std::string file() { return ical::serialize(*CalendarsTable.at("a.ics")); }
  // Each shown date of March and April 2025 as "MM/DD/YYYY HH:MM summary"
  // (no time for a DATE event).
  static std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (const DayOccurrences& day : occurrences_in(Edate(3, 1, 2025), Edate(4, 30, 2025), repeats()))
      for (const Occurrence& o : day.occurrences)
        out.push_back(day.date.as_string() + " " + (o.start.has_time ? start_time_text(o) + " " : "") +
                      o.record->summary);
    return out;
  }
  // The occurrence of uid w1 shown on `date`.
  static Occurrence occurrence_on(const Edate& date) {
    const std::vector<DayOccurrences> days = occurrences_in(date, date, repeats());
    for (const Occurrence& o : days.front().occurrences)
      if (o.record->uid == "w1") return o;
    ADD_FAILURE() << "nothing of w1 on " << date.as_string();
    return {};
  }
  void remove_date(const Edate& date) {
    const Occurrence o = occurrence_on(date);
    ASSERT_TRUE(o.record);
    remove_series_date(o.record, o, repeats());
    EXPECT_TRUE(*CalendarsDirty.find("a.ics"));
  }
  // The records EventsTable files for uid w1, by date.
  static std::vector<std::string> filed_w1() {
    std::vector<std::string> out;
    for (const auto& [date, day] : EventsTable)
      if (const EventDataPtr* r = day.find("w1")) out.push_back(date.as_string() + " " + (*r)->summary);
    std::sort(out.begin(), out.end());
    return out;
  }
};

using V = std::vector<std::string>;

TEST_F(SeriesEditTest, OnlyAMovedDateGoesAndItsOriginalDateStaysAway) {
  // The override names its date as the series' start is written, or in
  // UTC: the EXDATE takes the series' form either way (12:00 London is
  // 11:00 UTC once summer time began on 30 March).
  struct Case {
    const char* rid_line;
    const char* moved_start;
    Edate moved_to;
    const char* exdate;
    V left;
  };
  const Case cases[] = {
      {"RECURRENCE-ID;TZID=Europe/London:20250310T120000", "20250311T150000", Edate(3, 11, 2025),
       "20250310T120000",
       {"03/03/2025 12:00 Standup", "03/12/2025 Trip", "03/17/2025 12:00 Standup",
        "03/24/2025 12:00 Standup", "03/31/2025 12:00 Standup", "04/07/2025 12:00 Standup"}},
      {"RECURRENCE-ID:20250407T110000Z", "20250409T090000", Edate(4, 9, 2025), "20250407T120000",
       {"03/03/2025 12:00 Standup", "03/10/2025 12:00 Standup", "03/12/2025 Trip",
        "03/17/2025 12:00 Standup", "03/24/2025 12:00 Standup", "03/31/2025 12:00 Standup"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rid_line);
    EventsTable.clear();
    CalendarsTable.clear();
    CalendarsDirty.clear();
    const std::string moved = override_of(c.rid_line, c.moved_start, c.moved_start, "Moved");
    load(SERIES + moved + OTHER);
    remove_date(c.moved_to);
    EXPECT_EQ(file(), HEAD + series_with({c.exdate}) + OTHER + TAIL);
    EXPECT_EQ(filed_w1(), V{"03/03/2025 Standup"});
    EXPECT_EQ(shown(), c.left);
  }
}

TEST_F(SeriesEditTest, OneDateOfAChangeOfThisAndLaterDatesLeavesTheOthersMoved) {
  // From 17 March on the meeting is on Tuesdays at 14:00.
  load(SERIES +
       override_of("RECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/London:20250317T120000", "20250318T140000",
                   "20250318T150000", "Tuesdays") +
       OTHER);
  ASSERT_EQ(shown(), (V{"03/03/2025 12:00 Standup", "03/10/2025 12:00 Standup", "03/12/2025 Trip",
                        "03/18/2025 14:00 Tuesdays", "03/25/2025 14:00 Tuesdays", "04/01/2025 14:00 Tuesdays",
                        "04/08/2025 14:00 Tuesdays"}));

  // A later date it stands for: only that date's original goes.
  remove_date(Edate(3, 25, 2025));
  const std::string range_override =
      override_of("RECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/London:20250317T120000", "20250318T140000",
                  "20250318T150000", "Tuesdays");
  EXPECT_EQ(file(), HEAD + series_with({"20250324T120000"}) + range_override + OTHER + TAIL);
  EXPECT_EQ(shown(), (V{"03/03/2025 12:00 Standup", "03/10/2025 12:00 Standup", "03/12/2025 Trip",
                        "03/18/2025 14:00 Tuesdays", "04/01/2025 14:00 Tuesdays", "04/08/2025 14:00 Tuesdays"}));

  // Its own date: it moves on to the next date it stands for (31 March,
  // as 24 March is gone), its changed lines last.
  remove_date(Edate(3, 18, 2025));
  const std::string moved_on =
      "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20250102T090000Z\r\nSUMMARY:Tuesdays\r\n"
      "RECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/London:20250331T120000\r\n"
      "DTSTART;TZID=Europe/London:20250401T140000\r\nDTEND;TZID=Europe/London:20250401T150000\r\n"
      "END:VEVENT\r\n";
  EXPECT_EQ(file(), HEAD + series_with({"20250324T120000", "20250317T120000"}) + moved_on + OTHER + TAIL);
  EXPECT_EQ(shown(), (V{"03/03/2025 12:00 Standup", "03/10/2025 12:00 Standup", "03/12/2025 Trip",
                        "04/01/2025 14:00 Tuesdays", "04/08/2025 14:00 Tuesdays"}));
  EXPECT_EQ(filed_w1(), (V{"03/03/2025 Standup", "04/01/2025 Tuesdays"}));

  // Its own date again, then the last one: nothing is left for it to
  // stand for, so it goes.
  remove_date(Edate(4, 1, 2025));
  remove_date(Edate(4, 8, 2025));
  EXPECT_EQ(file(), HEAD +
                        series_with({"20250324T120000", "20250317T120000", "20250331T120000", "20250407T120000"}) +
                        OTHER + TAIL);
  EXPECT_EQ(shown(), (V{"03/03/2025 12:00 Standup", "03/10/2025 12:00 Standup", "03/12/2025 Trip"}));
  EXPECT_EQ(filed_w1(), V{"03/03/2025 Standup"});
}

TEST_F(SeriesEditTest, TheWholeSeriesTakesEveryOverrideFromWhicheverDate) {
  const std::string events =
      SERIES + override_of("RECURRENCE-ID;TZID=Europe/London:20250310T120000", "20250311T150000",
                           "20250311T160000", "Moved") +
      OTHER +
      override_of("RECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/London:20250324T120000", "20250325T140000",
                  "20250325T150000", "Tuesdays");
  // Reached through the series, a moved date, a date a range stands for.
  for (const Edate& date : {Edate(3, 17, 2025), Edate(3, 11, 2025), Edate(4, 1, 2025)}) {
    SCOPED_TRACE(date.as_string());
    EventsTable.clear();
    CalendarsTable.clear();
    CalendarsDirty.clear();
    load(events);
    const Occurrence o = occurrence_on(date);
    ASSERT_TRUE(o.record);
    const ical::ComponentPtr component = o.record->veventobj;
    delete_whole_series(o.record);
    EXPECT_EQ(file(), HEAD + OTHER + TAIL);
    EXPECT_TRUE(*CalendarsDirty.find("a.ics"));
    EXPECT_EQ(filed_w1(), V{});
    EXPECT_EQ(shown(), V{"03/12/2025 Trip"});
    EXPECT_EQ(o.record->veventobj, component);  // the record keeps its detached component
  }
}

TEST_F(SeriesEditTest, AnOverrideKnowsItsSeries) {
  load(SERIES + override_of("RECURRENCE-ID;TZID=Europe/London:20250310T120000", "20250311T150000",
                            "20250311T160000", "Moved") +
       OTHER + "BEGIN:VEVENT\r\nUID:orphan\r\nRECURRENCE-ID:20250101T100000\r\nDTSTART:20250102T100000\r\n"
               "SUMMARY:Orphan\r\nEND:VEVENT\r\n");
  const EventDataPtr series = *EventsTable.at(Edate(3, 3, 2025)).find("w1");
  const EventDataPtr moved = *EventsTable.at(Edate(3, 11, 2025)).find("w1");
  const EventDataPtr other = *EventsTable.at(Edate(3, 12, 2025)).find("other");
  const EventDataPtr orphan = *EventsTable.at(Edate(1, 2, 2025)).find("orphan");
  EXPECT_EQ(series_of(*series), series->veventobj);
  EXPECT_EQ(series_of(*moved), series->veventobj);
  EXPECT_FALSE(series_of(*other));
  EXPECT_FALSE(series_of(*orphan));
  EXPECT_TRUE(is_series_override(*moved));
  EXPECT_FALSE(is_series_override(*series));
  EXPECT_FALSE(is_series_override(*orphan));
}

// "This and later dates": the series ends before the date, as an
// independent reader reads the file; EXDATEs, RDATEs and overrides of the
// dates left out go; every other line stays as written.
TEST_F(SeriesEditTest, LeavingOutADateAndEveryLaterOneEndsTheSeriesAsAnotherReaderReadsIt) {
  const std::string with_overrides =
      series_with({"20250310T120000,20250407T120000"}) +
      override_of("RECURRENCE-ID;TZID=Europe/London:20250317T120000", "20250317T140000", "20250317T150000",
                  "Standup, later") +
      override_of("RECURRENCE-ID;TZID=Europe/London:20250331T120000", "20250401T120000", "20250401T130000",
                  "Standup, moved") +
      OTHER;
  const std::string all_day =
      "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20250101T090000Z\r\nDTSTART;VALUE=DATE:20250301\r\n"
      "RRULE:FREQ=DAILY;UNTIL=20250310\r\nRDATE;VALUE=DATE:20250302,20250320\r\nSUMMARY:Fair\r\nEND:VEVENT\r\n";
  const std::string floating =
      "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20250101T090000Z\r\nDTSTART:20250301T100000\r\n"
      "DURATION:PT1H\r\nRRULE:COUNT=5;FREQ=DAILY\r\nSUMMARY:Walk\r\nEND:VEVENT\r\n";
  struct Case {
    const char* what;
    std::string events;
    Edate from;
    V dates;        // what the reader reads of 2025 afterwards
    V series_lines;  // the series' RRULE, RDATE and EXDATE lines afterwards
  };
  const Case cases[] = {
      {"from a date of the series", with_overrides, Edate(3, 24, 2025),
       {"2025-03-03 12:00 2025-03-03 13:00 Standup", "2025-03-12 2025-03-12 Trip",
        "2025-03-17 14:00 2025-03-17 15:00 Standup, later"},
       {"RRULE:FREQ=WEEKLY;UNTIL=20250324T115959Z", "EXDATE;TZID=Europe/London:20250310T120000"}},
      {"from the date of an override", with_overrides, Edate(3, 17, 2025),
       {"2025-03-03 12:00 2025-03-03 13:00 Standup", "2025-03-12 2025-03-12 Trip"},
       {"RRULE:FREQ=WEEKLY;UNTIL=20250317T115959Z", "EXDATE;TZID=Europe/London:20250310T120000"}},
      {"from the first date", with_overrides, Edate(3, 3, 2025), {"2025-03-12 2025-03-12 Trip"}, {}},
      {"all day, with extra dates", all_day, Edate(3, 4, 2025),
       {"2025-03-01 2025-03-01 Fair", "2025-03-02 2025-03-02 Fair", "2025-03-03 2025-03-03 Fair"},
       {"RRULE:FREQ=DAILY;UNTIL=20250303", "RDATE;VALUE=DATE:20250302"}},
      {"floating, its COUNT giving way", floating, Edate(3, 3, 2025),
       {"2025-03-01 10:00 2025-03-01 11:00 Walk", "2025-03-02 10:00 2025-03-02 11:00 Walk"},
       {"RRULE:FREQ=DAILY;UNTIL=20250303T095959"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.events);
    const std::string before = file();
    const Occurrence o = occurrence_on(c.from);
    ASSERT_TRUE(o.record);
    remove_series_from(o.record, o);
    EXPECT_EQ(testsupport::reference_dates(file(), "2025-01-01", "2025-12-31"), c.dates);
    V series_lines, other_lines_before, other_lines_after;
    auto split = [](const std::string& text, V& other, V* series) {
      std::string line;
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        line = text.substr(at, end - at);
        at = end + 2;
        const bool dates = line.starts_with("RRULE") || line.starts_with("RDATE") || line.starts_with("EXDATE");
        if (dates && series) series->push_back(line);
        else if (!dates && !line.starts_with("SEQUENCE")) other.push_back(line);
      }
    };
    split(before, other_lines_before, nullptr);
    split(file(), other_lines_after, &series_lines);
    EXPECT_EQ(series_lines, c.series_lines);
    if (!c.series_lines.empty()) {
      // Only the overrides of dates left out are gone from the other lines.
      for (const std::string& line : other_lines_after)
        EXPECT_NE(std::find(other_lines_before.begin(), other_lines_before.end(), line), other_lines_before.end())
            << line;
      EXPECT_NE(file().find("SEQUENCE:1\r\n"), std::string::npos) << "a new version of the series";
    }
    EXPECT_EQ(file().find("X-OTHER") != std::string::npos, c.events.find("X-OTHER") != std::string::npos &&
                                                               !c.series_lines.empty());
  }
}

// Split at a date with nothing changed, a series gives the same dates as
// before, as another reader reads them: the later part under a new UID with
// the dates its COUNT has left, the EXDATEs and overrides of its dates.
TEST_F(SeriesEditTest, ASplitSeriesKeepsEveryDateAndHandsTheLaterOnesToANewUid) {
  load(series_with({"20250310T120000,20250331T120000"}) +
       override_of("RECURRENCE-ID;TZID=Europe/London:20250317T120000", "20250317T140000", "20250317T150000",
                   "Standup, later") +
       override_of("RECURRENCE-ID;TZID=Europe/London:20250324T120000", "20250325T120000", "20250325T130000",
                   "Standup, Tuesday") +
       OTHER);
  const V before = testsupport::reference_dates(file(), "2025-01-01", "2025-12-31");
  ASSERT_EQ(before, (V{"2025-03-03 12:00 2025-03-03 13:00 Standup", "2025-03-12 2025-03-12 Trip",
                       "2025-03-17 14:00 2025-03-17 15:00 Standup, later",
                       "2025-03-25 12:00 2025-03-25 13:00 Standup, Tuesday",
                       "2025-04-07 12:00 2025-04-07 13:00 Standup"}));
  const Occurrence o = occurrence_on(Edate(3, 25, 2025));  // the override of the 24th
  ASSERT_TRUE(o.record);
  const std::vector<StoreEdit> edits = split_series(o.record, o, "w2");
  for (const StoreEdit& e : edits) apply(e);
  EXPECT_EQ(testsupport::reference_dates(file(), "2025-01-01", "2025-12-31"), before);
  const std::string text = file();
  auto count = [&text](const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("UID:w2\r\n"), 2u) << text;  // the later series and its override
  EXPECT_EQ(count("UID:w1\r\n"), 2u) << text;  // the earlier series and its override
  EXPECT_NE(text.find("RRULE:FREQ=WEEKLY;UNTIL=20250324T115959Z\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("RRULE:FREQ=WEEKLY;COUNT=3\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("EXDATE;TZID=Europe/London:20250310T120000\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("EXDATE;TZID=Europe/London:20250331T120000\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DTSTART;TZID=Europe/London:20250324T120000\r\n"), std::string::npos) << text;
  // From the first date there is nothing to split.
  const Occurrence first = occurrence_on(Edate(3, 3, 2025));
  EXPECT_TRUE(split_series(first.record, first, "w3").empty());
}

// A change made in the form opened on one date of the series, in each of
// the three scopes, read back by another reader: which dates moved, which
// stayed, and that the left-out date and the override stay where they were.
TEST_F(SeriesEditTest, AFormsChangeTakesTheDatesOfTheScopeChosen) {
  enum class Scope { Only, Later, Whole };
  struct Case {
    const char* what;
    Edate opened;
    Scope scope;
    std::function<void(EventFields&)> change;
    V expected;  // as the reference reads the file, 2025
  };
  auto at = [](int h, int m) {
    return [h, m](EventFields& f) {
      const CivilSeconds length = civil_of(f.end) - civil_of(f.start);
      f.start.hour = h;
      f.start.minute = m;
      f.end = wall_of(civil_of(f.start) + length);
    };
  };
  const std::string trip = "2025-03-12 2025-03-12 Trip";
  const std::string tuesday = "2025-03-25 12:00 2025-03-25 13:00 Standup, Tuesday";
  const Case cases[] = {
      {"whole series earlier, across summer time", Edate(3, 10, 2025), Scope::Whole, at(9, 30),
       {"2025-03-03 09:30 2025-03-03 10:30 Standup", "2025-03-10 09:30 2025-03-10 10:30 Standup", trip, tuesday,
        "2025-03-31 09:30 2025-03-31 10:30 Standup", "2025-04-07 09:30 2025-04-07 10:30 Standup"}},
      {"whole series a day later", Edate(3, 31, 2025), Scope::Whole,
       [](EventFields& f) {
         f.start = wall_of(civil_of(f.start) + SECONDS_PER_DAY);
         f.end = wall_of(civil_of(f.end) + SECONDS_PER_DAY);
       },
       {"2025-03-04 12:00 2025-03-04 13:00 Standup", "2025-03-11 12:00 2025-03-11 13:00 Standup", trip, tuesday,
        "2025-04-01 12:00 2025-04-01 13:00 Standup", "2025-04-08 12:00 2025-04-08 13:00 Standup"}},
      {"whole series renamed, opened on the override", Edate(3, 25, 2025), Scope::Whole,
       [](EventFields& f) { f.location = "Room 4"; },
       {"2025-03-03 12:00 2025-03-03 13:00 Standup", "2025-03-10 12:00 2025-03-10 13:00 Standup", trip, tuesday,
        "2025-03-31 12:00 2025-03-31 13:00 Standup", "2025-04-07 12:00 2025-04-07 13:00 Standup"}},
      {"whole series all day", Edate(3, 3, 2025), Scope::Whole,
       [](EventFields& f) {
         f.all_day = true;
         f.start.hour = f.start.minute = 0;
         f.end = f.start;
       },
       // (the reference gives an all-day event's end as the day after)
       {"2025-03-03 2025-03-04 Standup", "2025-03-10 2025-03-11 Standup", trip, tuesday,
        "2025-03-31 2025-04-01 Standup", "2025-04-07 2025-04-08 Standup"}},
      {"whole series into New York's zone, the same wall time", Edate(3, 10, 2025), Scope::Whole,
       [](EventFields& f) { f.zone = "America/New_York"; },
       {"2025-03-03 12:00 2025-03-03 13:00 Standup", "2025-03-10 12:00 2025-03-10 13:00 Standup", trip, tuesday,
        "2025-03-31 12:00 2025-03-31 13:00 Standup", "2025-04-07 12:00 2025-04-07 13:00 Standup"}},
      {"only one date", Edate(3, 31, 2025), Scope::Only,
       [&at](EventFields& f) {
         at(15, 0)(f);
         f.summary = "Standup, late";
       },
       {"2025-03-03 12:00 2025-03-03 13:00 Standup", "2025-03-10 12:00 2025-03-10 13:00 Standup", trip, tuesday,
        "2025-03-31 15:00 2025-03-31 16:00 Standup, late", "2025-04-07 12:00 2025-04-07 13:00 Standup"}},
      {"only the override", Edate(3, 25, 2025), Scope::Only, [](EventFields& f) { f.summary = "Retro"; },
       {"2025-03-03 12:00 2025-03-03 13:00 Standup", "2025-03-10 12:00 2025-03-10 13:00 Standup", trip,
        "2025-03-25 12:00 2025-03-25 13:00 Retro", "2025-03-31 12:00 2025-03-31 13:00 Standup",
        "2025-04-07 12:00 2025-04-07 13:00 Standup"}},
      {"this and later dates", Edate(3, 31, 2025), Scope::Later, at(8, 0),
       {"2025-03-03 12:00 2025-03-03 13:00 Standup", "2025-03-10 12:00 2025-03-10 13:00 Standup", trip, tuesday,
        "2025-03-31 08:00 2025-03-31 09:00 Standup", "2025-04-07 08:00 2025-04-07 09:00 Standup"}},
      {"this and later dates from the first", Edate(3, 3, 2025), Scope::Later, at(8, 0),
       {"2025-03-03 08:00 2025-03-03 09:00 Standup", "2025-03-10 08:00 2025-03-10 09:00 Standup", trip, tuesday,
        "2025-03-31 08:00 2025-03-31 09:00 Standup", "2025-04-07 08:00 2025-04-07 09:00 Standup"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventsTable.clear();
    CalendarsTable.clear();
    CalendarsDirty.clear();
    // 17 March left out; the 24th moved to the 25th.
    load(series_with({"20250317T120000"}) +
         override_of("RECURRENCE-ID;TZID=Europe/London:20250324T120000", "20250325T120000", "20250325T130000",
                     "Standup, Tuesday") +
         OTHER);
    const Occurrence o = occurrence_on(c.opened);
    ASSERT_TRUE(o.record);
    EventFields after = fields_shown(o.record, o);
    c.change(after);
    const std::vector<StoreEdit> edits = c.scope == Scope::Only    ? date_changed(o.record, o, after)
                                         : c.scope == Scope::Later ? later_dates_changed(o.record, o, after, "w2")
                                                                   : series_changed(o.record, o, after);
    apply_all_or_none(edits);
    EXPECT_EQ(testsupport::reference_dates(file(), "2025-01-01", "2025-12-31"), c.expected) << file();
    EXPECT_NE(file().find("X-OTHER;X-P=1:kept\r\n"), std::string::npos);
    if (std::string(c.what).find("New York") != std::string::npos) {
      EXPECT_NE(file().find("EXDATE;TZID=America/New_York:20250317T120000\r\n"), std::string::npos) << file();
    }
  }
}

// A change of the texts alone leaves every date as written, byte for byte;
// a repeat rule the form did not touch keeps its COUNT in the later part.
TEST_F(SeriesEditTest, ATextChangeKeepsEveryDateAsWrittenAndALaterPartCountsWhatIsLeft) {
  load(series_with({"20250317T120000"}) +
       override_of("RECURRENCE-ID;TZID=Europe/London:20250324T120000", "20250325T120000", "20250325T130000",
                   "Standup, Tuesday") +
       OTHER);
  Occurrence o = occurrence_on(Edate(3, 10, 2025));
  EventFields after = fields_shown(o.record, o);
  after.summary = "Daily standup";
  apply_all_or_none(series_changed(o.record, o, after));
  std::string text = file();
  EXPECT_NE(text.find("RRULE:FREQ=WEEKLY;COUNT=6\r\nSUMMARY:Daily standup\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("EXDATE;TZID=Europe/London:20250317T120000\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("RECURRENCE-ID;TZID=Europe/London:20250324T120000\r\n"), std::string::npos) << text;

  o = occurrence_on(Edate(3, 31, 2025));
  after = fields_shown(o.record, o);
  after.summary = "Late standup";
  apply_all_or_none(later_dates_changed(o.record, o, after, "w2"));
  text = file();
  EXPECT_NE(text.find("RRULE:FREQ=WEEKLY;COUNT=2\r\nSUMMARY:Late standup\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DTSTART;TZID=Europe/London:20250331T120000\r\n"), std::string::npos) << text;
}

}  // namespace
