// The model of an event's editable fields: what read_fields takes from an
// event's properties, what apply_fields rewrites (and what it leaves), and
// what fields_error refuses.
#include "store/event_fields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "ical/parse.h"
#include "ical/write.h"
#include "store/duration_value.h"
#include "store/identifiers.h"
#include "store_fixture.h"

using namespace mobrin;

namespace {

// The one VEVENT of a calendar made of `lines` (CR LF added).
ical::ComponentPtr event_of(const std::string& lines) {
  // `lines` is joined straight onto END:VEVENT, so its last line has to end in \n or the two would
  // run together. The returned pointer is what callers hold on to: `cal` is gone once this
  // returns.
  const auto cal = ical::parse_calendar("BEGIN:VCALENDAR\nBEGIN:VEVENT\n" + lines + "END:VEVENT\nEND:VCALENDAR\n");
  return cal->children("VEVENT").at(0);
}

// Zero-padded text lets the tables give expected times as plain literals, and a failed check
// prints a readable date. Nothing is normalised on the way, so a minute of 60 would print as 60.
std::string wall(const WallTime& w) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", w.date.year, w.date.month, w.date.day, w.hour,
                w.minute, w.second);
  return buf;
}

// Year first here, while Edate takes month, day, year, so the arguments change places. Values are
// passed on unchecked, which the FieldsError rows rely on to build 29 February 2026 or the hour
// 24.
WallTime at(int y, int m, int d, int hh = 0, int mm = 0) { return {Edate(m, d, y), hh, mm, 0}; }

// The event's written lines, unfolded, without BEGIN/END.
std::vector<std::string> lines_of(const ical::Component& vevent) {
  std::vector<std::string> out;
  // Items are walked in file order, so comparing two results checks the position of a property as
  // well as its text. Nested components such as VALARM are no Property and are skipped; tests that
  // care about them look at children() instead.
  for (const auto& item : vevent.items())
    if (const auto* p = std::get_if<ical::Property>(&item)) out.emplace_back(p->line());
  return out;
}

// Holds the clock still at 12:00:00 on 2026-06-01, so that the stamps written by apply_fields and
// new_event can be compared as exact text.
class FieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The source set here stays in force beyond this test, so the one it replaces is kept and put
    // back in TearDown.
    previous_ = set_clock_source([] { return storetest::fixed_time(2026, 6, 1, 12, 0, 0); });
    // Has to come after the fixed clock is set: it reads that clock, and taken earlier it would
    // hold the real time and match no written stamp.
    stamp_ = icalendar_utc_datetime_now();
  }
  void TearDown() override { set_clock_source(previous_); }
  ClockSource previous_;
  std::string stamp_;
};

TEST(ReadFields, StartEndZoneAndAllDayFromEachForm) {
  struct Case {
    const char* props;
    bool all_day;
    const char* start;
    // For an all-day event this is the last day shown, not the day after it as in DTEND. For a
    // timed event it is the wall time in the start's zone.
    const char* end;
    // Empty both for an all-day event and for a time with no zone at all; a time with the Z mark
    // reads as "UTC".
    const char* zone;
  };
  // A length on an all-day event is turned into a last day: 20 December plus P3D gives the 23rd as
  // the day after, so the form shows the 22nd. P1W works the same way, 20 + 7 - 1 = 26. Where
  // DTEND equals DTSTART the subtraction would give the 19th, before the start, so the end is held
  // at the start.
  const Case cases[] = {
      // All day: the form's end is the last day, one before DTEND.
      {"DTSTART;VALUE=DATE:20261220\nDTEND;VALUE=DATE:20261225\n", true, "2026-12-20 00:00:00",
       "2026-12-24 00:00:00", ""},
      {"DTSTART;VALUE=DATE:20261220\n", true, "2026-12-20 00:00:00", "2026-12-20 00:00:00", ""},
      {"DTSTART;VALUE=DATE:20261220\nDURATION:P3D\n", true, "2026-12-20 00:00:00", "2026-12-22 00:00:00", ""},
      {"DTSTART;VALUE=DATE:20261220\nDURATION:P1W\n", true, "2026-12-20 00:00:00", "2026-12-26 00:00:00", ""},
      // DTEND equal to DTSTART (seen in real files) still shows one day.
      {"DTSTART;VALUE=DATE:20261220\nDTEND;VALUE=DATE:20261220\n", true, "2026-12-20 00:00:00",
       "2026-12-20 00:00:00", ""},
      // Timed, each kind of zone.
      {"DTSTART;TZID=Europe/Berlin:20260329T013000\nDTEND;TZID=Europe/Berlin:20260329T043000\n", false,
       "2026-03-29 01:30:00", "2026-03-29 04:30:00", "Europe/Berlin"},
      {"DTSTART:20260601T100000Z\nDTEND:20260601T110000Z\n", false, "2026-06-01 10:00:00", "2026-06-01 11:00:00",
       "UTC"},
      {"DTSTART:20260601T100000\nDTEND:20260601T113000\n", false, "2026-06-01 10:00:00", "2026-06-01 11:30:00", ""},
      {"DTSTART;TZID=\"Pacific Time (US & Canada), Tijuana\":20041011T223000\n"
       "DTEND;TZID=\"Pacific Time (US & Canada), Tijuana\":20041012T000000\n",
       false, "2004-10-11 22:30:00", "2004-10-12 00:00:00", "Pacific Time (US & Canada), Tijuana"},
      // No end: no length.
      {"DTSTART:20260601T100000\n", false, "2026-06-01 10:00:00", "2026-06-01 10:00:00", ""},
      // DURATION: days follow the wall clock, hours are exact. Berlin
      // springs forward at 02:00 on 2026-03-29, so three exact hours from
      // 01:00 end at 05:00 on the wall.
      {"DTSTART;TZID=Europe/Berlin:20260329T010000\nDURATION:PT3H\n", false, "2026-03-29 01:00:00",
       "2026-03-29 05:00:00", "Europe/Berlin"},
      {"DTSTART;TZID=Europe/Berlin:20260328T100000\nDURATION:P1D\n", false, "2026-03-28 10:00:00",
       "2026-03-29 10:00:00", "Europe/Berlin"},
      {"DTSTART:20260601T100000\nDURATION:P1DT2H30M\n", false, "2026-06-01 10:00:00", "2026-06-02 12:30:00", ""},
      // An end in another zone is moved into the start's (June: UTC+2).
      {"DTSTART;TZID=Europe/Berlin:20260601T100000\nDTEND:20260601T100000Z\n", false, "2026-06-01 10:00:00",
       "2026-06-01 12:00:00", "Europe/Berlin"},
      // ... unless that zone is unknown: then as written.
      {"DTSTART;TZID=Nowhere/Special:20260601T100000\nDTEND:20260601T100000Z\n", false, "2026-06-01 10:00:00",
       "2026-06-01 10:00:00", "Nowhere/Special"},
  };
  for (const Case& c : cases) {
    // The parsed event lives only until the end of this statement, so the checks below read
    // nothing but what the fields hold themselves.
    const EventFields f = read_fields(*event_of(c.props));
    EXPECT_EQ(f.all_day, c.all_day) << c.props;
    EXPECT_EQ(wall(f.start), c.start) << c.props;
    EXPECT_EQ(wall(f.end), c.end) << c.props;
    EXPECT_EQ(f.zone, c.zone) << c.props;
  }
}

TEST(ReadFields, TextsAsALoadReadsThemAndKeptValues) {
  const auto vevent = event_of(
      "DTSTART;VALUE=DATE:20260601\nSUMMARY:Lunch\\, with \\\"Bob\\\"\nDESCRIPTION:line one\\nline two\n"
      "CATEGORIES:Work\\,Home,Other\nLOCATION:Room 4\\; east wing\nRRULE:FREQ=WEEKLY;COUNT=3\n"
      "BEGIN:VALARM\nTRIGGER:-PT15M\nACTION:DISPLAY\nEND:VALARM\n");
  const EventFields f = read_fields(*vevent);
  EXPECT_EQ(f.summary, "Lunch, with \"Bob\"");
  EXPECT_EQ(f.description, "line one\nline two");
  // Only the first category is taken. The list is split at commas without a backslash:
  // "Work\,Home" is one name holding a comma, and "Other" is the second entry, which is left out.
  EXPECT_EQ(f.category, "Work,Home");
  EXPECT_EQ(f.location, "Room 4; east wing");
  // The rule is kept as written. It is no text value, so its semicolons are separators and nothing
  // in it is unescaped.
  EXPECT_EQ(f.rrule, "FREQ=WEEKLY;COUNT=3");
  // An ASSERT, because the next line indexes the list and must not run on an empty one.
  ASSERT_EQ(f.reminders.size(), 1u);
  EXPECT_EQ(f.reminders[0]->find("TRIGGER")->value(), "-PT15M");
}

// Without a start there is nothing to place the event by, so both a missing DTSTART and one whose
// value is only a year end in invalid_argument instead of fields with some default date.
TEST(ReadFields, RefusesAnEventWithoutAUsableStart) {
  EXPECT_THROW(read_fields(*event_of("SUMMARY:x\n")), std::invalid_argument);
  EXPECT_THROW(read_fields(*event_of("DTSTART:2026\n")), std::invalid_argument);
}

TEST(FieldsError, NamesTheFieldAndWhy) {
  auto timed = [](WallTime s, WallTime e, std::string zone = "") {
    EventFields f;
    // Needed because fresh EventFields are all-day; without it the times of these rows would not
    // be looked at.
    f.all_day = false;
    f.start = s;
    f.end = e;
    f.zone = std::move(zone);
    return f;
  };
  // Leaves all_day at its default of true, which the row running from 10:00 to 09:00 on one day
  // depends on: it is accepted only because the times don't count.
  auto all_day = [](WallTime s, WallTime e) {
    EventFields f;
    f.start = s;
    f.end = e;
    return f;
  };
  struct Case {
    EventFields f;
    // No value means the fields are accepted; otherwise the whole message is compared, as it has
    // to say which field is wrong.
    std::optional<std::string> error;
  };
  // The limit at the end of 9999 follows from DTEND being the day after the last one: an all-day
  // end on 9999-12-31 would need a date in year 10000, which four digits can't write. A timed end
  // on that day is written as it stands and passes. Midnight at the end of a day has to be given
  // as 00:00 of the next; the hour 24 is refused.
  const Case cases[] = {
      {timed(at(2026, 6, 1, 10), at(2026, 6, 1, 11)), std::nullopt},
      {timed(at(2026, 6, 1, 10), at(2026, 6, 1, 10)), std::nullopt},  // no length is allowed
      {timed(at(2026, 6, 1, 22), at(2026, 6, 2, 0)), std::nullopt},   // ends at midnight
      {timed(at(2026, 6, 1, 10), at(2026, 6, 1, 9, 59)), "End is before Start"},
      {timed(at(2026, 6, 2, 0), at(2026, 6, 1, 23)), "End is before Start"},
      {all_day(at(2026, 6, 1), at(2026, 6, 1)), std::nullopt},
      {all_day(at(2026, 6, 3), at(2026, 6, 2)), "End is before Start"},
      // All day: the times are not looked at.
      {all_day(at(2026, 6, 1, 10), at(2026, 6, 1, 9)), std::nullopt},
      {all_day(at(2026, 2, 29), at(2026, 3, 1)), "Start is no real date"},
      {all_day(at(2026, 2, 1), at(2026, 4, 31)), "End is no real date"},
      {all_day(at(0, 1, 1), at(2026, 1, 1)), "Start is no real date"},
      {all_day(at(9999, 12, 30), at(9999, 12, 30)), std::nullopt},
      {all_day(at(9999, 12, 30), at(9999, 12, 31)), "End is the last day a calendar can hold; end a day sooner"},
      {timed(at(9999, 12, 31, 10), at(9999, 12, 31, 23, 59)), std::nullopt},
      {timed(at(2026, 6, 1, 24), at(2026, 6, 2, 1)), "Start is no time of day"},
      {timed(at(2026, 6, 1, 10), at(2026, 6, 1, 10, 60)), "End is no time of day"},
      {timed(at(2026, 6, 1, 10), at(2026, 6, 1, 11), "Bad\"Zone"),
       "Zone \"Bad\"Zone\" holds a character no file can name"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fields_error(c.f), c.error) << wall(c.f.start) << " .. " << wall(c.f.end) << " all day "
                                          << c.f.all_day;
}

// Days and seconds are kept as two numbers and not summed, because a day follows the wall clock
// and may not be 24 hours long, while the seconds are exact.
TEST(DurationValue, ReadsAndWritesTheTwoKindsOfLength) {
  struct Case {
    const char* text;
    std::optional<DurationValue> value;
    const char* written;  // nullptr: as read
  };
  // PT1H30M is 3600 + 1800 = 5400 seconds. Several spellings read to one value and are written
  // back in one form: a week becomes seven days, and a plus sign, zero parts and leading zeros are
  // dropped, so +PT00H15M00S comes back as PT15M. A sign in front applies to the whole length,
  // -PT15M being -900.
  const Case cases[] = {
      {"P2D", DurationValue{2, 0}, nullptr},
      {"PT1H30M", DurationValue{0, 5400}, nullptr},
      {"P1DT2H", DurationValue{1, 7200}, nullptr},
      {"PT0S", DurationValue{0, 0}, nullptr},
      {"PT45S", DurationValue{0, 45}, nullptr},
      {"P1W", DurationValue{7, 0}, "P7D"},
      {"-PT15M", DurationValue{0, -900}, nullptr},
      {"+PT00H15M00S", DurationValue{0, 900}, "PT15M"},
      {"PT", std::nullopt, nullptr},
      {"P1H", std::nullopt, nullptr},     // hours need the T
      {"PT1D", std::nullopt, nullptr},    // days must come before it
      {"P1DT1HT1M", std::nullopt, nullptr},
      {"1D", std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    const auto v = parse_duration_value(c.text);
    EXPECT_EQ(v, c.value) << c.text;
    // Refused text has no value to write back, so the round trip is checked only for rows that
    // were read.
    if (v) {
      EXPECT_EQ(format_duration_value(*v), c.written ? c.written : c.text) << c.text;
    }
  }
}

TEST_F(FieldsTest, NoChangeTouchesNothing) {
  const auto vevent = event_of("UID:a\nDTSTART:20260601T100000Z\nDURATION:PT1H\nSUMMARY:x\nDTSTAMP:20200101T000000Z\n");
  const auto before = lines_of(*vevent);
  const EventFields f = read_fields(*vevent);
  // The same fields go in as old and new. The DTSTAMP from 2020 would give away a write that
  // refreshed the stamps though nothing had changed, or that rewrote the DURATION as a DTEND.
  apply_fields(*vevent, f, f);
  EXPECT_EQ(lines_of(*vevent), before);
}

TEST_F(FieldsTest, ATextChangeRewritesThatTextAndTheStampsOnly) {
  const auto vevent = event_of(
      "UID:a\nSUMMARY;LANGUAGE=en:Old\nDTSTART;VALUE=DATE:20260601\nSEQUENCE:4\nDTSTAMP:20200101T000000Z\n"
      "X-ODD;A=\"b,c\":kept\nLAST-MODIFIED:20200101T000000Z\nDESCRIPTION:same\n");
  const EventFields before = read_fields(*vevent);
  // apply_fields finds what to rewrite by comparing two sets of fields, so a change starts as a
  // copy of what was read and alters only the members meant.
  EventFields after = before;
  after.summary = "New; with, marks";
  after.location = "Hall";
  apply_fields(*vevent, before, after);
  // A rewritten property stays in its place but is made anew, which is why SUMMARY loses its
  // LANGUAGE parameter. One that had no line before, LOCATION here, goes to the end. Properties
  // the fields don't cover, such as X-ODD, keep their bytes.
  EXPECT_EQ(lines_of(*vevent), (std::vector<std::string>{
                                   "UID:a",
                                   "SUMMARY:New\\; with\\, marks",
                                   "DTSTART;VALUE=DATE:20260601",
                                   "SEQUENCE:4",  // texts are no new version of the times
                                   "DTSTAMP:" + stamp_,
                                   "X-ODD;A=\"b,c\":kept",
                                   "LAST-MODIFIED:" + stamp_,
                                   "DESCRIPTION:same",
                                   "LOCATION:Hall",
                               }));
  // An emptied location goes.
  EventFields gone = after;
  gone.location.clear();
  // `after` is now the old side, since it is what the event holds after the first call. Passing
  // `before`, whose location is empty too, would show no change and leave LOCATION standing.
  apply_fields(*vevent, after, gone);
  EXPECT_EQ(vevent->find("LOCATION"), nullptr);
}

TEST_F(FieldsTest, ATimeChangeRewritesItsPropertiesInPlaceAndCountsAVersion) {
  struct Case {
    const char* name;
    const char* props;
    std::function<void(EventFields&)> change;
    std::vector<std::string> expected;  // the lines after, with STAMP for now
  };
  // Any change of start, end, zone or repeat rule raises SEQUENCE by one, counting a missing one
  // as 0: none becomes 1, and 2 becomes 3. An event keeps its way of giving its length, DTEND or
  // DURATION. All day from the 20th to the 22nd is three days, so P3D; 09:00 to 10:15 the next day
  // is P1DT1H15M.
  const Case cases[] = {
      {"all-day moved a day later",
       "UID:u\nDTSTART;VALUE=DATE:20261220\nDTEND;VALUE=DATE:20261222\nSUMMARY:Trip\n",
       [](EventFields& f) {
         // The DTEND of the 22nd was read as a last day of the 21st. With the last day set to the
         // 22nd, the line written says the 23rd.
         f.start.date = Edate(12, 21, 2026);
         f.end.date = Edate(12, 22, 2026);
       },
       {"UID:u", "DTSTART;VALUE=DATE:20261221", "DTEND;VALUE=DATE:20261223", "SUMMARY:Trip", "SEQUENCE:1",
        "DTSTAMP:STAMP", "LAST-MODIFIED:STAMP"}},
      {"all-day made timed in a zone",
       "UID:u\nDTSTART;VALUE=DATE:20261220\nSEQUENCE:2\n",
       [](EventFields& f) {
         f.all_day = false;
         f.start = at(2026, 12, 20, 9);
         f.end = at(2026, 12, 20, 17, 30);
         f.zone = "America/New_York";
       },
       {"UID:u", "DTSTART;TZID=America/New_York:20261220T090000", "SEQUENCE:3",
        "DTEND;TZID=America/New_York:20261220T173000", "DTSTAMP:STAMP", "LAST-MODIFIED:STAMP"}},
      {"timed made all day",
       "UID:u\nDTSTART:20261220T090000Z\nDTEND:20261220T100000Z\n",
       [](EventFields& f) {
         // The zone stays "UTC" and the hour 9 in these fields, yet neither reaches the file: an
         // all-day event is written as bare dates.
         f.all_day = true;
         f.end = f.start;
       },
       {"UID:u", "DTSTART;VALUE=DATE:20261220", "DTEND;VALUE=DATE:20261221", "SEQUENCE:1", "DTSTAMP:STAMP",
        "LAST-MODIFIED:STAMP"}},
      {"only the end: DTSTART keeps its bytes",
       "UID:u\nDTSTART;TZID=\"Europe/Berlin\";X-KEEP=1:20261220T090000\nDTEND;TZID=Europe/Berlin:20261220T100000\n",
       [](EventFields& f) { f.end.hour = 11; },
       {"UID:u", "DTSTART;TZID=\"Europe/Berlin\";X-KEEP=1:20261220T090000",
        "DTEND;TZID=Europe/Berlin:20261220T110000", "SEQUENCE:1", "DTSTAMP:STAMP", "LAST-MODIFIED:STAMP"}},
      {"the zone changes, both times are written in it",
       "UID:u\nDTSTART:20261220T090000\nDTEND:20261220T100000\n",
       [](EventFields& f) { f.zone = "UTC"; },
       {"UID:u", "DTSTART:20261220T090000Z", "DTEND:20261220T100000Z", "SEQUENCE:1", "DTSTAMP:STAMP",
        "LAST-MODIFIED:STAMP"}},
      {"an event with DURATION keeps one, moved",
       "UID:u\nDTSTART:20261220T090000\nDURATION:PT1H\n",
       [](EventFields& f) {
         // Both ends move by one hour, so the length is still an hour and the DURATION line comes
         // out the same while DTSTART changes.
         f.start.hour = 10;
         f.end.hour = 11;
       },
       {"UID:u", "DTSTART:20261220T100000", "DURATION:PT1H", "SEQUENCE:1", "DTSTAMP:STAMP",
        "LAST-MODIFIED:STAMP"}},
      {"an event with DURATION keeps one, longer",
       "UID:u\nDTSTART:20261220T090000\nDURATION:PT1H\n",
       [](EventFields& f) { f.end = at(2026, 12, 21, 10, 15); },
       {"UID:u", "DTSTART:20261220T090000", "DURATION:P1DT1H15M", "SEQUENCE:1", "DTSTAMP:STAMP",
        "LAST-MODIFIED:STAMP"}},
      {"an all-day event with DURATION keeps one",
       "UID:u\nDTSTART;VALUE=DATE:20261220\nDURATION:P1D\n",
       [](EventFields& f) { f.end.date = Edate(12, 22, 2026); },
       {"UID:u", "DTSTART;VALUE=DATE:20261220", "DURATION:P3D", "SEQUENCE:1", "DTSTAMP:STAMP",
        "LAST-MODIFIED:STAMP"}},
      // Berlin springs forward at 02:00: 01:00 to 04:00 on the wall is two
      // hours, which a DURATION must say exactly.
      {"a DURATION over a change of offset is exact",
       "UID:u\nDTSTART;TZID=Europe/Berlin:20260329T010000\nDURATION:PT1H\n",
       [](EventFields& f) { f.end = at(2026, 3, 29, 4); },
       {"UID:u", "DTSTART;TZID=Europe/Berlin:20260329T010000", "DURATION:PT2H", "SEQUENCE:1", "DTSTAMP:STAMP",
        "LAST-MODIFIED:STAMP"}},
      {"a repeat rule is a change of the times",
       "UID:u\nDTSTART;VALUE=DATE:20261220\nRRULE:FREQ=DAILY\n",
       [](EventFields& f) { f.rrule.reset(); },
       {"UID:u", "DTSTART;VALUE=DATE:20261220", "SEQUENCE:1", "DTSTAMP:STAMP", "LAST-MODIFIED:STAMP"}},
  };
  for (const Case& c : cases) {
    const auto vevent = event_of(c.props);
    const EventFields before = read_fields(*vevent);
    EventFields after = before;
    c.change(after);
    apply_fields(*vevent, before, after);
    std::vector<std::string> expected = c.expected;
    // The table is built without the fixture's stamp, so the five letters of STAMP are swapped for
    // it here, on a copy because the rows are const.
    for (std::string& line : expected)
      if (line.ends_with(":STAMP")) line.replace(line.size() - 5, 5, stamp_);
    EXPECT_EQ(lines_of(*vevent), expected) << c.name;
    // Read back, the event has the fields that were written.
    const EventFields again = read_fields(*vevent);
    EXPECT_EQ(again.all_day, after.all_day) << c.name;
    EXPECT_EQ(again.start.date, after.start.date) << c.name;
    EXPECT_EQ(again.end.date, after.end.date) << c.name;
    // Times and zone are compared only for timed events. All-day fields may still carry an hour or
    // a zone from before the change, which the file doesn't keep: "timed made all day" has 09:00
    // and UTC in `after` but reads back as 00:00 and no zone.
    if (!after.all_day) {
      EXPECT_EQ(wall(again.start), wall(after.start)) << c.name;
      EXPECT_EQ(wall(again.end), wall(after.end)) << c.name;
      EXPECT_EQ(again.zone, after.zone) << c.name;
    }
  }
}

TEST_F(FieldsTest, RefusedFieldsChangeNothing) {
  const auto vevent = event_of("UID:u\nDTSTART:20261220T090000\nDTEND:20261220T100000\nSUMMARY:x\n");
  const auto lines = lines_of(*vevent);
  const EventFields before = read_fields(*vevent);

  EventFields backwards = before;
  // A valid change goes along with the bad one, so that a write stopping halfway would leave a new
  // SUMMARY behind for the last check to find.
  backwards.summary = "changed";
  backwards.end.hour = 8;
  // Caught by hand rather than with EXPECT_THROW, to check that the message is the one
  // fields_error gives for the same fields.
  try {
    apply_fields(*vevent, before, backwards);
    ADD_FAILURE() << "an end before the start was written";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "End is before Start");
  }
  // A value no content line can hold is found before anything changes.
  EventFields broken_rule = before;
  broken_rule.summary = "changed";
  // CR LF ends a content line, so written as it is this value would turn into two properties, the
  // second one X-INJECTED.
  broken_rule.rrule = "FREQ=DAILY\r\nX-INJECTED:1";
  EXPECT_THROW(apply_fields(*vevent, before, broken_rule), std::invalid_argument);
  EXPECT_EQ(lines_of(*vevent), lines);
}

TEST_F(FieldsTest, RemindersAreKeptAndAChangedListIsWrittenAsCopies) {
  const auto vevent = event_of(
      "UID:u\nDTSTART;VALUE=DATE:20261220\nBEGIN:VALARM\nTRIGGER:-PT15M\nACTION:DISPLAY\nEND:VALARM\n"
      "BEGIN:X-OTHER\nX-A:1\nEND:X-OTHER\n");
  const EventFields before = read_fields(*vevent);
  EventFields after = before;
  after.summary = "texts only";
  apply_fields(*vevent, before, after);
  ASSERT_EQ(vevent->children("VALARM").size(), 1u);
  // Compares pointers, not contents. Fields hold the event's own VALARM components, so copying the
  // fields copies no alarm.
  EXPECT_EQ(vevent->children("VALARM")[0], before.reminders[0]);  // the same component, untouched

  const auto other = event_of("DTSTART;VALUE=DATE:20261220\nBEGIN:VALARM\nTRIGGER:-PT1H\nACTION:AUDIO\nEND:VALARM\n");
  EventFields two = after;
  // This reminder still belongs to `other`. Putting the same component into both events would let
  // an edit of one show up in the other, hence the copy checked below.
  two.reminders.push_back(read_fields(*other).reminders[0]);
  apply_fields(*vevent, after, two);
  const auto alarms = vevent->children("VALARM");
  ASSERT_EQ(alarms.size(), 2u);
  EXPECT_EQ(alarms[0], before.reminders[0]);
  EXPECT_NE(alarms[1], two.reminders[1]);  // a copy, not the other event's
  EXPECT_TRUE(ical::same_tree(*alarms[1], *two.reminders[1]));
  EXPECT_EQ(vevent->children("X-OTHER").size(), 1u);

  // Read afresh because the second alarm is now the event's own copy, while `two` still points at
  // the one in the other event.
  EventFields first_gone = read_fields(*vevent);
  first_gone.reminders.erase(first_gone.reminders.begin());
  apply_fields(*vevent, read_fields(*vevent), first_gone);
  // Alarms that stay in the list keep their identity: the one left is the very component written
  // by the call before, not a new copy of it.
  EXPECT_EQ(vevent->children("VALARM"), (std::vector<ical::ComponentPtr>{alarms[1]}));
  EXPECT_EQ(vevent->children("X-OTHER").size(), 1u);
}

TEST_F(FieldsTest, NewEventWritesEveryFieldInTheFormsNewVeventUses) {
  EventFields f;
  f.summary = "Dentist, 2nd";
  f.description = "bring card";
  f.category = "Health";
  f.location = "Main St. 4";
  // Set by hand, as fresh fields are all-day and would be written as dates without the hours or
  // the zone.
  f.all_day = false;
  f.start = at(2026, 12, 20, 22, 0);
  f.end = at(2026, 12, 21, 0, 0);  // midnight
  f.zone = "Europe/Berlin";
  const auto vevent = new_event(f, "uid-1");
  // A new event gets a CREATED stamp besides the two others, and no SEQUENCE line, so its first
  // change of time will write SEQUENCE:1.
  EXPECT_EQ(lines_of(*vevent), (std::vector<std::string>{
                                   "UID:uid-1",
                                   "SUMMARY:Dentist\\, 2nd",
                                   "DTSTART;TZID=Europe/Berlin:20261220T220000",
                                   "DTEND;TZID=Europe/Berlin:20261221T000000",
                                   "DTSTAMP:" + stamp_,
                                   "CREATED:" + stamp_,
                                   "LAST-MODIFIED:" + stamp_,
                                   "DESCRIPTION:bring card",
                                   "CATEGORIES:Health",
                                   "LOCATION:Main St. 4",
                               }));
  const EventFields back = read_fields(*vevent);
  EXPECT_EQ(back.summary, f.summary);
  EXPECT_EQ(back.location, f.location);
  // Midnight comes back as 00:00 on the 21st. The step back to the last day is for all-day events
  // only.
  EXPECT_EQ(wall(back.end), wall(f.end));

  EventFields bad = f;
  bad.end = at(2026, 12, 20, 21, 0);
  EXPECT_THROW(new_event(bad, "uid-2"), std::invalid_argument);
}

}  // namespace
