// What new_event and apply_fields write, as others read it: field sets of
// every kind (zones, all day, a change of offset, a time the change skips)
// are written into a calendar and read back by Debian's python3-icalendar;
// and real invitations keep every byte but the times an edit changed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ical/parse.h"
#include "ical/write.h"
#include "store/builtin_vtimezone.h"
#include "store/event_fields.h"
#include "store/identifiers.h"
#include "store_fixture.h"
#include "support/command_output.h"

using namespace mobrin;

namespace {

using testsupport::command_output;

namespace fs = std::filesystem;

// Accepts both \n and \r\n line ends. A final line end does not produce an extra empty entry.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The content lines of a written calendar, unfolded.
std::vector<std::string> unfolded(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : lines(text)) {
    // Drops only the one character that marks the fold; further blanks belong to the value. The
    // test for an empty result keeps a leading blank in the very first line from reaching back()
    // of an empty vector.
    if (!out.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) out.back() += line.substr(1);
    else out.push_back(line);
  }
  return out;
}

// Cuts at whichever of semicolon and colon comes first, so "DTSTART;TZID=X:2026" gives DTSTART. A
// line with neither is returned whole, since substr accepts npos.
std::string name_of(const std::string& line) { return line.substr(0, line.find_first_of(";:")); }

// A fresh file in the test's temporary folder holding `text`.
std::string write_temp(const std::string& name, const std::string& text) {
  // The process id in the folder name keeps test runs at the same time from overwriting each
  // other's files.
  const fs::path dir = fs::path(::testing::TempDir()) / ("event_fields_peer_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path path = dir / name;
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// Takes year, month, day as dates are written in the table below and turns them into Edate's
// month, day, year. Seconds are zero.
WallTime at(int y, int m, int d, int hh = 0, int mm = 0) { return {Edate(m, d, y), hh, mm, 0}; }

EventFields timed(WallTime s, WallTime e, std::string zone) {
  EventFields f;
  f.all_day = false;
  f.start = s;
  f.end = e;
  f.zone = std::move(zone);
  return f;
}

// Leaves all_day and the times at their defaults. The last day is meant inclusively: December 20
// to 24 is written with an end of December 25, the exclusive end iCalendar uses.
EventFields all_day(Edate first, Edate last) {
  EventFields f;
  f.start.date = first;
  f.end.date = last;
  return f;
}

class FieldsPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // set_clock_source returns the source it replaces, which TearDown puts back so that later
    // tests don't inherit this clock.
    previous_ = set_clock_source([] { return storetest::fixed_time(2026, 6, 1, 12, 0, 0); });
  }
  void TearDown() override { set_clock_source(previous_); }
  ClockSource previous_;
};

TEST_F(FieldsPeerTest, PythonIcalendarReadsTheTimesWritten) {
  struct Case {
    const char* uid;
    EventFields fields;
    const char* base;  // an event apply_fields changes into `fields`; null: new_event
    // UID|START|START_UTC|ZONE|END|END_UTC|DURATION, as the probe prints.
    const char* expected;
  };
  // A dash stands for a field that is absent. Events that had a DURATION keep one instead of
  // gaining an end: Berlin 01:00 to 04:00 across the spring change is 2 hours, printed as 0 days
  // and 7200 seconds, and December 20 to 22 is 3 days and 0 seconds.
  const Case cases[] = {
      {"floating", timed(at(2026, 6, 1, 10), at(2026, 6, 1, 11, 30), ""), nullptr,
       "floating|2026-06-01T10:00:00|-|-|2026-06-01T11:30:00|-|-"},
      {"utc", timed(at(2026, 6, 1, 10), at(2026, 6, 1, 11), "UTC"), nullptr,
       "utc|2026-06-01T10:00:00|2026-06-01T10:00:00Z|UTC|2026-06-01T11:00:00|2026-06-01T11:00:00Z|-"},
      {"berlin-summer", timed(at(2026, 6, 1, 10), at(2026, 6, 1, 11), "Europe/Berlin"), nullptr,
       "berlin-summer|2026-06-01T10:00:00|2026-06-01T08:00:00Z|Europe/Berlin|2026-06-01T11:00:00|"
       "2026-06-01T09:00:00Z|-"},
      {"new-york-winter", timed(at(2026, 11, 1, 8), at(2026, 11, 1, 9), "America/New_York"), nullptr,
       "new-york-winter|2026-11-01T08:00:00|2026-11-01T13:00:00Z|America/New_York|2026-11-01T09:00:00|"
       "2026-11-01T14:00:00Z|-"},
      {"one-day", all_day(Edate(12, 20, 2026), Edate(12, 20, 2026)), nullptr,
       "one-day|2026-12-20|-|-|2026-12-21|-|-"},
      {"several-days", all_day(Edate(12, 20, 2026), Edate(12, 24, 2026)), nullptr,
       "several-days|2026-12-20|-|-|2026-12-25|-|-"},
      // Berlin springs forward from 02:00 to 03:00 on 2026-03-29: 01:00 to
      // 04:00 on the wall is two hours.
      {"dst-day", timed(at(2026, 3, 29, 1), at(2026, 3, 29, 4), "Europe/Berlin"), nullptr,
       "dst-day|2026-03-29T01:00:00|2026-03-29T00:00:00Z|Europe/Berlin|2026-03-29T04:00:00|"
       "2026-03-29T02:00:00Z|-"},
      // 02:30 does not exist that day; RFC 5545 3.3.5 reads it with the
      // offset before the gap, +01:00.
      {"skipped-time", timed(at(2026, 3, 29, 2, 30), at(2026, 3, 29, 4), "Europe/Berlin"), nullptr,
       "skipped-time|2026-03-29T02:30:00|2026-03-29T01:30:00Z|Europe/Berlin|2026-03-29T04:00:00|"
       "2026-03-29T02:00:00Z|-"},
      {"to-midnight", timed(at(2026, 6, 1, 22), at(2026, 6, 2, 0), ""), nullptr,
       "to-midnight|2026-06-01T22:00:00|-|-|2026-06-02T00:00:00|-|-"},
      // Edits of written events.
      {"made-timed", timed(at(2026, 12, 20, 9), at(2026, 12, 20, 17, 30), "America/New_York"),
       "UID:made-timed\nDTSTART;VALUE=DATE:20261220\nDTEND;VALUE=DATE:20261221\n",
       "made-timed|2026-12-20T09:00:00|2026-12-20T14:00:00Z|America/New_York|2026-12-20T17:30:00|"
       "2026-12-20T22:30:00Z|-"},
      {"made-all-day", all_day(Edate(12, 20, 2026), Edate(12, 22, 2026)),
       "UID:made-all-day\nDTSTART:20261220T090000Z\nDTEND:20261220T100000Z\n",
       "made-all-day|2026-12-20|-|-|2026-12-23|-|-"},
      {"duration-over-dst", timed(at(2026, 3, 29, 1), at(2026, 3, 29, 4), "Europe/Berlin"),
       "UID:duration-over-dst\nDTSTART;TZID=Europe/Berlin:20260329T010000\nDURATION:PT1H\n",
       "duration-over-dst|2026-03-29T01:00:00|2026-03-29T00:00:00Z|Europe/Berlin|-|-|0,7200"},
      {"duration-days", all_day(Edate(12, 20, 2026), Edate(12, 22, 2026)),
       "UID:duration-days\nDTSTART;VALUE=DATE:20261201\nDURATION:P1D\n",
       "duration-days|2026-12-20|-|-|-|-|3,0"},
  };
  // All cases go into one calendar, so the outside readers need to run only once and the shared
  // zones meet in one file.
  auto calendar = ical::parse_calendar("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//fields//EN\nEND:VCALENDAR\n");
  std::map<std::string, std::string> expected;
  for (const Case& c : cases) {
    // Texts in every event: empty ones are what other tests are about.
    EventFields fields = c.fields;
    // The uid serves as summary, description and category too, which makes an event easy to
    // recognise in the written file.
    fields.summary = fields.description = fields.category = c.uid;
    ical::ComponentPtr vevent;
    if (!c.base) {
      vevent = new_event(fields, c.uid);
    } else {
      // The base lines are wrapped into a small calendar of their own, and the event is taken out
      // of it through a shared pointer that outlives the temporary calendar.
      vevent = ical::parse_calendar(std::string("BEGIN:VCALENDAR\nBEGIN:VEVENT\n") + c.base +
                                    "END:VEVENT\nEND:VCALENDAR\n")
                   ->children("VEVENT")
                   .at(0);
      // Passes the fields as they stand in the event along with the wanted ones, so that the
      // difference between the two decides what is rewritten.
      apply_fields(*vevent, read_fields(*vevent), fields);
    }
    calendar->add_child(vevent);
    // Called for each timed event, also for those with the zone "UTC" or none, for which it adds
    // nothing.
    if (!c.fields.all_day) ensure_vtimezone(*calendar, c.fields.zone);
    expected[c.uid] = c.expected;
  }
  // One definition for each zone named, however many events name it.
  std::multiset<std::string> defined;
  // A multiset keeps duplicates, so a second definition of Europe/Berlin, which several cases
  // name, would make the comparison fail.
  for (const auto& vtz : calendar->children("VTIMEZONE")) defined.insert(std::string(vtz->find("TZID")->value()));
  EXPECT_EQ(defined, (std::multiset<std::string>{"America/New_York", "Europe/Berlin"}));

  const std::string path = write_temp("written.ics", ical::serialize(*calendar));
  std::map<std::string, std::string> seen;
  // The single quotes keep a path with spaces as one argument, and 2>&1 brings Python's error
  // messages into the output shown on failure.
  const std::string out = command_output("/usr/bin/python3 '" MOBRIN_SOURCE_DIR "/tests/probe/event_times_probe.py' '" + path +
                              "' 2>&1");
  // Keyed by the text before the first bar, the uid. A line without a bar, such as part of an
  // error message, becomes its own key and does no harm.
  for (const std::string& line : lines(out)) seen[line.substr(0, line.find('|'))] = line;
  // seen[uid] yields an empty string for an event the reader did not report, so a missing event
  // fails with the full output instead of throwing.
  for (const auto& [uid, line] : expected) EXPECT_EQ(seen[uid], line) << "python3-icalendar said:\n" << out;
  // Neither peer finds anything wrong in the file.
  EXPECT_EQ(command_output("/usr/bin/python3 '" MOBRIN_ICALENDAR_PROBE "' '" + path + "' 2>&1"), "");
  // Leak reports are switched off because the output must be empty, and a report from the
  // sanitizer would count as a complaint about the file.
  EXPECT_EQ(command_output("ASAN_OPTIONS=detect_leaks=0 '" MOBRIN_LIBICAL_PROBE "' '" + path + "' 2>&1"), "");
}

TEST_F(FieldsPeerTest, AnInvitationKeepsEveryByteButTheChangedTimes) {
  struct Case {
    const char* file;  // in the corpus
    std::function<void(EventFields&)> change;
    std::vector<std::string> changed;  // the new lines, unfolded, in order
  };
  const Case cases[] = {
      // A timed invitation with a quoted TZID, moved an hour later.
      {"ical4j/tmeher.ics",
       [](EventFields& f) {
         // Adding to the hour does not carry into the date. It works for this event because
         // neither time passes midnight: 22:30 becomes 23:30 on the 11th, and 00:00 becomes 01:00
         // on the 12th.
         f.start.hour += 1;
         f.end.hour += 1;
       },
       {"DTSTAMP:STAMP", "DTSTART;TZID=\"Pacific Time (US & Canada), Tijuana\":20041011T233000",
        "DTEND;TZID=\"Pacific Time (US & Canada), Tijuana\":20041012T010000", "SEQUENCE:1",
        "LAST-MODIFIED:STAMP"}},
      // An all-day one whose start alone moves a day earlier.
      {"ical.net/Outlook2007LineFolds.ics", [](EventFields& f) { f.start.date = Edate(6, 20, 2009); },
       {"DTSTAMP:STAMP", "DTSTART;VALUE=DATE:20090620", "LAST-MODIFIED:STAMP", "SEQUENCE:1"}},
  };
  // Taken once for all cases; the fixed clock makes it equal to the stamps that apply_fields
  // writes.
  const std::string now = icalendar_utc_datetime_now();
  for (const Case& c : cases) {
    const std::string text = storetest::slurp(std::string(MOBRIN_CORPUS_DIR) + "/" + c.file);
    // The baseline is the parsed and rewritten text rather than the file itself, so differences
    // that come from serializing, such as where lines are folded, don't count as changes.
    const std::string original = ical::serialize(*ical::parse_calendar(text));
    // Parsed a second time, so the edit works on a tree of its own.
    auto calendar = ical::parse_calendar(text);
    const auto events = calendar->children("VEVENT");
    ASSERT_EQ(events.size(), 1u) << c.file;
    // Makes sure the sample has an alarm, attendees and an organizer; without them the test would
    // say little about what an edit preserves.
    ASSERT_TRUE(events[0]->has_child("VALARM") && events[0]->has("ATTENDEE") && events[0]->has("ORGANIZER"))
        << c.file;
    const EventFields before = read_fields(*events[0]);
    // Starts as a copy, so everything the case does not change is equal in both sets of fields.
    EventFields after = before;
    c.change(after);
    apply_fields(*events[0], before, after);

    const std::vector<std::string> was = unfolded(original), is = unfolded(ical::serialize(*calendar));
    // Equal counts mean no line was added or dropped, and they allow the comparison by index
    // below.
    ASSERT_EQ(was.size(), is.size()) << c.file;
    std::vector<std::string> changed;
    for (std::size_t i = 0; i < was.size(); ++i) {
      if (was[i] == is[i]) continue;
      // A changed line must hold the same property as before at the same place, so a reordering is
      // reported even when the values are right.
      EXPECT_EQ(name_of(was[i]), name_of(is[i])) << c.file << " line " << i;
      changed.push_back(is[i]);
    }
    std::vector<std::string> expected = c.changed;
    for (std::string& line : expected)
      if (line.ends_with(":STAMP")) line.replace(line.size() - 5, 5, now);
    EXPECT_EQ(changed, expected) << c.file;
  }
}

TEST(BuiltinVtimezone, NamedByTheIanaNameAndAddedOnce) {
  const ical::ComponentPtr berlin = vtimezone_for("Europe/Berlin");
  ASSERT_TRUE(berlin);
  EXPECT_EQ(berlin->name(), "VTIMEZONE");
  EXPECT_EQ(berlin->find("TZID")->value(), "Europe/Berlin");
  // Berlin changes its clocks, so its definition needs rules for both standard and daylight time.
  EXPECT_FALSE(berlin->children("STANDARD").empty());
  EXPECT_FALSE(berlin->children("DAYLIGHT").empty());

  // UTC and the empty zone need no definition, and the others are not zone names. The last three
  // differ from Europe/Berlin only by a line break, a doubled slash or a trailing parameter, so
  // the name has to match exactly.
  for (const char* none : {"UTC", "", "Nowhere/Land", "../../etc/passwd", "/etc/passwd", "Europe/Berlin\n",
                           "Europe//Berlin", "Europe/Berlin;x"})
    EXPECT_EQ(vtimezone_for(none), nullptr) << none;

  // A calendar that defines the zone already keeps its own definition.
  auto calendar = ical::parse_calendar(
      "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTIMEZONE\nTZID:Europe/Berlin\nX-MINE:1\nBEGIN:STANDARD\n"
      "DTSTART:19701025T030000\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\n"
      "BEGIN:VEVENT\nUID:a\nDTSTART:20260101T100000\nEND:VEVENT\nEND:VCALENDAR\n");
  // The existing definition carries X-MINE, which a built-in one would lack. Comparing the whole
  // serialized text shows that it was neither replaced nor doubled.
  const std::string before = ical::serialize(*calendar);
  for (const char* same : {"Europe/Berlin", "UTC", "", "Nowhere/Land"}) ensure_vtimezone(*calendar, same);
  EXPECT_EQ(ical::serialize(*calendar), before);
  // Another goes after it, before the events, and only once.
  ensure_vtimezone(*calendar, "Asia/Tokyo");
  // The second call finds the definition added by the first and leaves the calendar alone.
  ensure_vtimezone(*calendar, "Asia/Tokyo");
  std::vector<std::string> names;
  // Walks the items in their stored order, because the position of the new definition matters here
  // and not just its presence. The event has no TZID property of its own, so it is listed by its
  // bare name.
  for (const auto& item : calendar->items())
    if (const auto* c = std::get_if<ical::ComponentPtr>(&item)) {
      const ical::Property* id = (*c)->find("TZID");
      names.push_back((*c)->name() + (id ? " " + std::string(id->value()) : ""));
    }
  EXPECT_EQ(names, (std::vector<std::string>{"VTIMEZONE Europe/Berlin", "VTIMEZONE Asia/Tokyo", "VEVENT"}));
}

}  // namespace
