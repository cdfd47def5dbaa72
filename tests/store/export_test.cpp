// Exporting events for another program: a range takes every series with a
// date in it whole, with its changed dates, and the zones they use; the
// file reads back in python3-icalendar and libical with the same events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "ical/write.h"
#include "store/export_events.h"
#include "store/export_range_entry.h"
#include "store/load.h"
#include "store/store_error.h"
#include "store_fixture.h"
#include "support/command_output.h"

using namespace mobrin;
using namespace storetest;

namespace {

using testsupport::command_output;

// The dates are chosen around February 2024. The series runs from 1 January to 4 March (nine weeks
// after the first), so it has February dates, while its changed date, 15 January, lies outside.
// The trip's DTEND of 3 February is the day after its last, so it covers 31 January to 2 February.
const char* const WORK =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Export//EN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
    // Weekly from Monday 1 January, ten dates: into February.
    "BEGIN:VEVENT\r\nUID:series\r\nDTSTAMP:20240101T090000Z\r\nDTSTART;TZID=Europe/Berlin:20240101T090000\r\n"
    "DTEND;TZID=Europe/Berlin:20240101T100000\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\nSUMMARY:Standup\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:series\r\nDTSTAMP:20240101T090000Z\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240115T090000\r\n"
    "DTSTART;TZID=Europe/Berlin:20240115T110000\r\nDTEND;TZID=Europe/Berlin:20240115T120000\r\n"
    "SUMMARY:Standup moved\r\nEND:VEVENT\r\n"
    // Two dates, both in January.
    "BEGIN:VEVENT\r\nUID:short-series\r\nDTSTAMP:20240101T090000Z\r\nDTSTART;VALUE=DATE:20240102\r\n"
    "RRULE:FREQ=DAILY;COUNT=2\r\nSUMMARY:Short\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:before\r\nDTSTAMP:20240101T090000Z\r\nDTSTART;VALUE=DATE:20240120\r\n"
    "SUMMARY:Before\r\nEND:VEVENT\r\n"
    // From the last of January over the first of February.
    "BEGIN:VEVENT\r\nUID:spanning\r\nDTSTAMP:20240101T090000Z\r\nDTSTART;VALUE=DATE:20240131\r\n"
    "DTEND;VALUE=DATE:20240203\r\nSUMMARY:Trip\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// Names America/New_York without a VTIMEZONE of its own, so a zone found in an export of this
// calendar was added by the export.
const char* const HOME =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Export//EN\r\n"
    "BEGIN:VEVENT\r\nUID:inside\r\nDTSTAMP:20240101T090000Z\r\nDTSTART;TZID=America/New_York:20240214T190000\r\n"
    "SUMMARY:Dinner\\, late\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:after\r\nDTSTAMP:20240101T090000Z\r\nDTSTART;VALUE=DATE:20240310\r\n"
    "SUMMARY:After\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

class ExportTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Both files have to be in place before the load below, which fills the tables that
    // export_calendars takes its events from.
    put("work.ics", WORK);
    put("home.ics", HOME);
    traced([] { parse_ics_files(LoadFor::ReadingOnly); });
  }
  std::string read_back(const fs::path& file) {
    // Error output is joined to the normal output, so a script that fails shows its message in the
    // failed comparison. The quotes keep a path with spaces in one piece.
    return command_output("/usr/bin/python3 '" + (fs::path(MOBRIN_SOURCE_DIR) / "tests/store/exported_events.py").string() +
               "' '" + file.string() + "' 2>&1");
  }
};

TEST_F(ExportTest, ARangeTakesWholeSeriesWithTheirChangedDatesAndTheirZones) {
  const fs::path out = root / "february.ics";
  write_export(out.string(), *export_calendars({"work.ics", "home.ics"}, ExportRange{Edate(2, 1, 2024), Edate(2, 29, 2024)}));
  // The changed date of 15 January is there although it lies before the range, because a series
  // goes out whole. Left out are "before" (20 January), "after" (10 March) and the short series,
  // whose two dates are 2 and 3 January.
  EXPECT_EQ(read_back(out),
            "EVENT\tinside\t-\tDinner, late\n"
            "EVENT\tseries\t-\tStandup\n"
            "EVENT\tseries\t20240115T090000\tStandup moved\n"
            "EVENT\tspanning\t-\tTrip\n"
            "ZONE\tAmerica/New_York\n"
            "ZONE\tEurope/Berlin\n");
  // Passing means no output at all, errors included. Leak detection is turned off for the probe,
  // since a leak report would count as output.
  EXPECT_EQ(command_output("ASAN_OPTIONS=detect_leaks=0 '" + std::string(MOBRIN_LIBICAL_PROBE) + "' '" + out.string() + "' 2>&1"), "");
}

TEST_F(ExportTest, OneCalendarGoesWhole) {
  const fs::path out = root / "home-copy.ics";
  // No range at all takes everything in the calendars named; the zone is still added for the one
  // event that uses it.
  write_export(out.string(), *export_calendars({"home.ics"}, std::nullopt));
  EXPECT_EQ(read_back(out),
            "EVENT\tafter\t-\tAfter\n"
            "EVENT\tinside\t-\tDinner, late\n"
            "ZONE\tAmerica/New_York\n");
}

TEST_F(ExportTest, AFailedWriteKeepsTheFileThatWasThere) {
  const fs::path out = root / "kept.ics";
  spit(out, "what was there\n");
  // ENOSPC is the error of a full disk. The old file is already there by now, so the check after
  // the throw shows whether the failed export touched it.
  set_file_fault_hook(make_fault_hook({{FileOp::Write, 1, ENOSPC, ""}}));
  EXPECT_THROW(write_export(out.string(), *export_calendars({"work.ics"}, std::nullopt)), StoreError);
  EXPECT_EQ(slurp(out), "what was there\n");
  // Also finds a half-written file left under another name: beside the kept file, only the
  // Calendars directory may be there.
  for (const auto& entry : fs::directory_iterator(root))
    EXPECT_TRUE(entry.path().filename() == "kept.ics" || entry.path().filename() == "Calendars") << entry.path();
}

// A range open at one end takes every event with a date on that side of
// the bound given, a series by any of its dates.
TEST_F(ExportTest, ARangeOpenAtOneEndTakesEveryDateOnItsSide) {
  auto uids = [](const ExportRange& range) {
    std::vector<std::string> out;
    for (const auto& e : export_calendars({"work.ics", "home.ics"}, range)->children("VEVENT"))
      out.emplace_back(e->find("UID")->value());
    std::sort(out.begin(), out.end());
    // The series and its changed date are two VEVENTs with one UID. unique drops only equal
    // neighbours, so the sort has to come first; it also makes the result independent of the order
    // of export.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  };
  using V = std::vector<std::string>;
  struct Case {
    std::optional<Edate> first, last;
    V uids;
  };
  // Both bounds count as inside: a range ending on 1 January takes the series that starts that
  // day. One ending on the 19th has the series' dates 1, 8 and 15 and both short dates, but misses
  // "before" by a day.
  const Case cases[] = {
      // From the day a trip is under way: the trip, and the series' February dates.
      {Edate(2, 2, 2024), std::nullopt, {"after", "inside", "series", "spanning"}},
      // After the series' tenth date (4 March): only what comes later.
      {Edate(3, 5, 2024), std::nullopt, {"after"}},
      {std::nullopt, Edate(1, 1, 2024), {"series"}},
      {std::nullopt, Edate(1, 19, 2024), {"series", "short-series"}},
      {std::nullopt, std::nullopt, {"after", "before", "inside", "series", "short-series", "spanning"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(uids(ExportRange{c.first, c.last}), c.uids)
        << (c.first ? c.first->as_string() : "-") << ".." << (c.last ? c.last->as_string() : "-");
}

TEST(ExportRangeEntry, BlankIsNoBoundAndAProblemNamesItsField) {
  struct Case {
    const char* from;
    const char* to;
    std::optional<Edate> first, last;
    // Both are empty when the entry is accepted; otherwise `field` names the one input to correct.
    std::string field, problem;
  };
  // Spaces around a date are dropped and the month and day need no leading zero. A range of one
  // day is valid, as both ends belong to it. Two good dates in the wrong order are reported on To,
  // not From.
  const Case cases[] = {
      {"", "  ", std::nullopt, std::nullopt, "", ""},
      {"3/1/2024", "2024-03-31", Edate(3, 1, 2024), Edate(3, 31, 2024), "", ""},
      {" 2024-3-1 ", "", Edate(3, 1, 2024), std::nullopt, "", ""},
      {"", "12/31/2024", std::nullopt, Edate(12, 31, 2024), "", ""},
      {"3/1/2024", "3/1/2024", Edate(3, 1, 2024), Edate(3, 1, 2024), "", ""},
      {"2/30/2024", "3/1/2024", std::nullopt, std::nullopt, "From", "no such date: month 2, day 30, year 2024"},
      {"3/1/2024", "soon", std::nullopt, std::nullopt, "To", "expected month/day/year or year-month-day"},
      {"3/1/24", "", std::nullopt, std::nullopt, "From", "year part must be 4 characters, got 2"},
      {"3/2/2024", "2024-03-01", std::nullopt, std::nullopt, "To", "the range ends before it starts"},
  };
  for (const Case& c : cases) {
    const ExportRangeEntry e = read_export_range(c.from, c.to);
    const std::string input = std::string("\"") + c.from + "\" .. \"" + c.to + "\"";
    EXPECT_EQ(e.field, c.field) << input;
    EXPECT_EQ(e.problem, c.problem) << input;
    // A range is there exactly when no field is named. Two blank inputs still give one, with
    // neither bound set, which is different from having no range.
    ASSERT_EQ(e.range.has_value(), c.field.empty()) << input;
    if (e.range) {
      EXPECT_EQ(e.range->first, c.first) << input;
      EXPECT_EQ(e.range->last, c.last) << input;
    }
  }
}

}  // namespace
