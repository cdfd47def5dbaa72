/*
 * Checks how calendar files become the tables in memory: EventsTable holds records by date and
 * then UID, CalendarsTable the parsed calendar of each file, and CalendarsDirty whether it has
 * unsaved changes. A test places files in the Calendars folder, chooses settings where they
 * matter, runs parse_ics_files and looks into the tables. A file that cannot be used comes back in
 * the list of skipped ones, while a failure of the folder itself is thrown. Some tests go on to
 * back up and save, to show that loading lost nothing of the original bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>

#include "base/platform.h"
#include "store/edit.h"
#include "store/file_io.h"
#include "store/load.h"
#include "store/save.h"
#include "store/store_error.h"
#include "store/tables.h"
#include "store_fixture.h"

using namespace mobrin;
using namespace storetest;

namespace {

// Gives null for an unknown date as well as for an unknown UID, so a test can state that an event
// is absent without catching an exception.
EventDataPtr record(const Edate& d, const std::string& uid) {
  auto day = EventsTable.find(d);
  if (day == EventsTable.end()) return nullptr;
  const EventDataPtr* r = day->second.find(uid);
  return r ? *r : nullptr;
}

// The UIDs in the order the day holds them, which the tests on replacement depend on.
std::vector<std::string> keys(const DayEvents& day) {
  std::vector<std::string> out;
  for (const auto& [uid, rec] : day) out.push_back(uid);
  return out;
}

// The names in load order. That order follows the folder listing, which a file system may give in
// any sequence, so tests compare against this and not against a fixed order.
std::vector<std::string> calendar_names() {
  std::vector<std::string> out;
  for (const auto& [name, cal] : CalendarsTable) out.push_back(name);
  return out;
}

// Loads and returns the failure (the folder's, or the first skipped
// file's), or fails the test when the load succeeds.
StoreError load_failure() {
  try {
    const auto skipped = parse_ics_files();
    // Turns the first skipped file into the same type that a folder failure throws, so callers can
    // check kind and message in one way. Later skipped files are not looked at, so a caller should
    // have a single bad file in the folder.
    if (!skipped.empty()) return StoreError(skipped.front().error.kind, skipped.front().error.message);
  } catch (const StoreError& e) {
    return e;
  }
  // An ASSERT macro returns without a value and so cannot be used in a function that returns one;
  // the failure is recorded here and the empty error just completes the function.
  ADD_FAILURE() << "the load did not fail";
  return StoreError("", "");
}

class LoadTest : public StoreTest {};

TEST_F(LoadTest, TracesTheFolderAndEachFileInTableOrder) {
  put_fixture("basic.ics", "a.ics");
  put_fixture("categories.ics", "b.ics");
  put_fixture("same_uid.ics", "c.ics");
  auto lines = traced([] { parse_ics_files(); });
  // One line for the folder and one for each of the three files.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Parsing Calendars");
  std::vector<std::string> expected;
  // Built from the table, so the check holds for whichever order the files were listed in.
  for (const auto& name : calendar_names()) expected.push_back("loading Calendars/" + name + " ...");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), expected);
  auto names = calendar_names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"a.ics", "b.ics", "c.ics"}));
  std::vector<std::string> dirty_names;
  for (const auto& [name, dirty] : CalendarsDirty) {
    dirty_names.push_back(name);
    EXPECT_FALSE(dirty) << name;
  }
  EXPECT_EQ(dirty_names, names) << "both tables have the same keys in load order";
}

TEST_F(LoadTest, ListsOnlyCalendarFilesOfTheFolderItself) {
  for (const char* name : {"a.ics", ".hidden.ics", "WORK.ICS", "notes.txt", "x.ics.bak", "Mixed.Ics"})
    put_fixture("basic.ics", name);
  fs::create_directories(calendars / "Backups");
  spit(calendars / "Backups" / "date240101-time101010--a.ics", slurp(fixture_path("missing_uid.ics")));
  fs::create_directories(calendars / "sub");
  spit(calendars / "sub" / "deep.ics", slurp(fixture_path("missing_uid.ics")));
  // A folder whose name ends in .ics must not be taken for a calendar.
  fs::create_directories(calendars / "folder.ics");

  // Off Windows the ending must be in lower case; on Windows "WORK.ICS" and "Mixed.Ics" count too.
  // The hidden file and the .bak file are left out under both.
  struct Case {
    bool windows;
    std::set<std::string> names;
  } cases[] = {{false, {"a.ics"}}, {true, {"a.ics", "WORK.ICS", "Mixed.Ics"}}};
  for (const auto& c : cases) {
    // The platform is a variable that can be switched at run time, so both rules are tested on one
    // machine; it is set back after the loop because it is shared with other tests.
    RunningOnWindows = c.windows;
    auto listed = list_calendar_files("Calendars");
    // A relative path is resolved from the working directory, so this needs the scratch root to be
    // the current one.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), c.names) << "windows " << c.windows;
    settings({});
    ASSERT_NO_THROW(traced([] { parse_ics_files(); })) << "files in Backups and sub-folders are never read";
    auto names = calendar_names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.names);
  }
  RunningOnWindows = false;
}

TEST_F(LoadTest, RecordsMirrorTheirEventComponents) {
  put_fixture("basic.ics");
  traced([] { parse_ics_files(); });
  ASSERT_EQ(EventsTable.size(), 1u);
  EXPECT_EQ(keys(EventsTable.at(Edate(1, 10, 2024))), (std::vector<std::string>{"basic-1", "basic-2"}));

  auto full = record(Edate(1, 10, 2024), "basic-1");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->uid, "basic-1");
  EXPECT_EQ(full->calendar, "basic.ics");
  EXPECT_EQ(full->summary, "Dentist, room 4");
  EXPECT_EQ(full->description, "Line one\nLine two; with semicolon");
  EXPECT_EQ(full->category, "health");
  // The ordering date is not the day of the event: this one happens on January 10 but is ordered
  // by the last day of 2023.
  EXPECT_EQ(full->orderby, Edate(12, 31, 2023));
  const auto& calendar = CalendarsTable.at("basic.ics");
  auto vevents = calendar->children("VEVENT");
  ASSERT_EQ(vevents.size(), 2u);
  // Compares pointers, so a copy with equal content would fail. Record and calendar must share the
  // component for a change made through the record to reach the saved file.
  EXPECT_EQ(full->veventobj, vevents[0]) << "the record holds the very component of the calendar";

  auto bare = record(Edate(1, 10, 2024), "basic-2");
  ASSERT_TRUE(bare);
  // Properties that the event lacks are empty text in the record, so readers of a record need no
  // separate case for them.
  EXPECT_EQ(bare->summary, "");
  EXPECT_EQ(bare->description, "");
  EXPECT_EQ(bare->category, "");
  EXPECT_EQ(bare->orderby, Edate(1, 2, 2024));
  EXPECT_EQ(bare->veventobj, vevents[1]);
}

TEST_F(LoadTest, TextRulesForQuotesAndBackslashes) {
  put_fixture("quote_escape.ics");
  put_fixture("backslashes.ics");
  // The setting changes only how "=5C" is shown: "C:=5Ctemp=5Cfile" becomes "C:\temp\file" when it
  // is on. Quotes, a lone "\q" and the real backslash come out alike under both values.
  struct Case {
    bool retain;
    Edate date;
    const char* uid;
    const char* summary;
    const char* description;
  } cases[] = {
      {false, {2, 1, 2024}, "quote-1", "Say \"hello\" now", "A \"double\" escape and a lone \\q"},
      {true, {2, 1, 2024}, "quote-1", "Say \"hello\" now", "A \"double\" escape and a lone \\q"},
      {false, {2, 2, 2024}, "bs-1", "C:=5Ctemp=5Cfile", "real \\ backslash and =5C"},
      {true, {2, 2, 2024}, "bs-1", "C:\\temp\\file", "real \\ backslash and \\"},
  };
  for (const auto& c : cases) {
    // Set before the load, because the text of a record is worked out while the file is read.
    settings({{"retainLiteralBackslashes", Value(c.retain)}});
    traced([] { parse_ics_files(); });
    auto r = record(c.date, c.uid);
    ASSERT_TRUE(r) << c.uid;
    EXPECT_EQ(r->summary, c.summary) << c.uid << " retain " << c.retain;
    EXPECT_EQ(r->description, c.description) << c.uid << " retain " << c.retain;
  }
}

TEST_F(LoadTest, CategoryIsTheFirstValueOfTheFirstProperty) {
  put_fixture("categories.ics");
  traced([] { parse_ics_files(); });
  // An escaped comma belongs to the value, so "rock, paper" stays whole, while a plain comma ends
  // the first category. A missing property and an empty one both give empty text.
  struct Case {
    const char* uid;
    const char* category;
  } cases[] = {
      {"cat-list", "work"},   {"cat-escaped-comma", "rock, paper"}, {"cat-repeated", "first"},
      {"cat-none", ""},       {"cat-empty", ""},
  };
  for (const auto& c : cases) {
    auto r = record(Edate(3, 1, 2024), c.uid);
    ASSERT_TRUE(r) << c.uid;
    EXPECT_EQ(r->category, c.category) << c.uid;
  }
}

// The local date of a UTC instant, as the ordering date of a stamp in UTC.
Edate local_date_of_utc(int y, int mo, int d, int h, int mi, int s) {
  std::tm u{};
  // std::tm counts years from 1900 and months from 0, so both are shifted here and shifted back
  // when the date is built.
  u.tm_year = y - 1900;
  u.tm_mon = mo - 1;
  u.tm_mday = d;
  u.tm_hour = h;
  u.tm_min = mi;
  u.tm_sec = s;
  // timegm reads the fields as UTC, where mktime would read them as local time and cancel out the
  // conversion that follows. In a zone one hour ahead, 23:59:59 on December 25 gives December 26.
  const std::time_t t = ::timegm(&u);
  std::tm l{};
  ::localtime_r(&t, &l);
  return Edate(l.tm_mon + 1, l.tm_mday, l.tm_year + 1900);
}

// DTSTART is filed as written; a stamp in UTC orders by its local day, as
// the stamps Mobrin writes are in UTC but stand for the local day of
// creation.
TEST_F(LoadTest, DatesAreTakenAsWrittenAndOrderbyPrefersCreated) {
  put_fixture("zoned_dates.ics");
  traced([] { parse_ics_files(); });
  // The stamp dates are computed and not written out, so the test holds in whichever time zone it
  // runs. The event dates are fixed, since DTSTART is not converted.
  struct Case {
    Edate date;
    const char* uid;
    Edate orderby;
  } cases[] = {
      {{1, 15, 2024}, "utc", local_date_of_utc(2024, 1, 1, 9, 0, 0)},
      {{1, 16, 2024}, "tzid", local_date_of_utc(2024, 1, 1, 9, 0, 0)},
      {{1, 17, 2024}, "created-wins", local_date_of_utc(2022, 7, 4, 12, 0, 0)},
      {{1, 17, 2024}, "dtstamp-only", local_date_of_utc(2023, 12, 25, 23, 59, 59)},
  };
  for (const auto& c : cases) {
    auto r = record(c.date, c.uid);
    ASSERT_TRUE(r) << c.uid << " under " << c.date.as_string();
    EXPECT_EQ(r->orderby, c.orderby) << c.uid;
  }
  // Four events on three dates, as two of them share January 17.
  EXPECT_EQ(EventsTable.size(), 3u);
  // The time zone stays in the calendar, untouched.
  EXPECT_TRUE(CalendarsTable.at("zoned_dates.ics")->has_child("VTIMEZONE"));
}

TEST_F(LoadTest, SameUidOnOneDateKeepsTheLastReadAndBothComponents) {
  put_fixture("same_uid.ics");
  traced([] { parse_ics_files(); });
  auto day = EventsTable.at(Edate(4, 1, 2024));
  // A day holds one record for each UID, so the second twin takes the place of the first. The same
  // UID on the next day is a separate record.
  ASSERT_EQ(day.size(), 1u);
  EXPECT_EQ(record(Edate(4, 1, 2024), "twin")->summary, "second twin");
  EXPECT_EQ(record(Edate(4, 2, 2024), "twin")->summary, "twin next day");
  // The hidden twin is still in the calendar, so saving the file would not drop it.
  EXPECT_EQ(CalendarsTable.at("same_uid.ics")->children("VEVENT").size(), 3u);
}

TEST_F(LoadTest, TwoCalendarsShareADateInLoadOrder) {
  put_fixture("basic.ics", "one.ics");
  // This file has the new UID first and then one that the other file uses as well, on the same
  // date, so both the adding and the replacing can be seen.
  put("two.ics",
      "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:x\nBEGIN:VEVENT\nUID:other\nDTSTAMP:20240101T000000\n"
      "DTSTART;VALUE=DATE:20240110\nEND:VEVENT\nBEGIN:VEVENT\nUID:basic-1\nDTSTAMP:20240101T000000\n"
      "DTSTART;VALUE=DATE:20240110\nSUMMARY:from two\nEND:VEVENT\nEND:VCALENDAR\n");
  traced([] { parse_ics_files(); });
  // Which file is read first is left to the folder listing, so the expectation is chosen at run
  // time. With one.ics first the day starts as basic-1, basic-2; then "other" is appended and
  // basic-1 is replaced where it stands.
  const bool one_first = calendar_names().front() == "one.ics";
  auto day = keys(EventsTable.at(Edate(1, 10, 2024)));
  // basic-1 of the file read last replaces the other, keeping its place.
  std::vector<std::string> expected = one_first ? std::vector<std::string>{"basic-1", "basic-2", "other"}
                                                : std::vector<std::string>{"other", "basic-1", "basic-2"};
  EXPECT_EQ(day, expected);
  EXPECT_EQ(record(Edate(1, 10, 2024), "basic-1")->calendar, one_first ? "two.ics" : "one.ics");
}

TEST_F(LoadTest, RecurringEventShowsOnItsFirstDateOnly) {
  put_fixture("recurring.ics");
  traced([] { parse_ics_files(); });
  EXPECT_EQ(EventsTable.size(), 2u);
  EXPECT_EQ(record(Edate(1, 5, 2024), "weekly")->summary, "Weekly sync");
  EXPECT_EQ(record(Edate(1, 20, 2024), "weekly")->summary, "Weekly sync (moved)");
  // A week after the first date the series would take place again, but repeats get no record of
  // their own. The moved date has one because it is an event of its own in the file.
  EXPECT_FALSE(record(Edate(1, 12, 2024), "weekly"));
  // The alarm has no field in the record, so it is looked up in the component, which keeps what
  // the record does not show.
  EXPECT_TRUE(record(Edate(1, 5, 2024), "weekly")->veventobj->has_child("VALARM"));
}

TEST_F(LoadTest, FoldedCrlfFileLoads) {
  put_fixture("crlf_folded.ics");
  traced([] { parse_ics_files(); });
  // The line breaks of folding must be taken out before the text is used, or they would end up
  // inside the summary.
  EXPECT_EQ(record(Edate(6, 1, 2024), "crlf-1")->summary, "Folded summary with \u00e9 and \u2713");
}

TEST_F(LoadTest, BadFilesAreSkippedNamingFileLineAndEvent) {
  struct Case {
    const char* fixture;
    const char* kind;
    std::vector<std::string> parts;  // each must be in the message
  } cases[] = {
      {"invalid_utf8.ics", "UnicodeDecodeError", {"Calendars/invalid_utf8.ics", "line 8"}},
      {"truncated.ics", "ParseError", {"Calendars/truncated.ics"}},
      {"unbalanced.ics", "ParseError", {"Calendars/unbalanced.ics", "line 8"}},
  };
  for (const auto& c : cases) {
    // Starts from an empty folder, since load_failure reports the first skipped file and one left
    // from the case before could be it.
    fs::remove_all(calendars);
    fs::create_directory(calendars);
    put_fixture(c.fixture);
    settings({});
    // Holds back the progress lines that the load prints.
    testing::internal::CaptureStdout();
    StoreError e = load_failure();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(e.kind(), c.kind) << c.fixture << ": " << e.what();
    for (const auto& part : c.parts)
      EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << c.fixture << ": " << e.what();
  }
}

// One unreadable file costs only itself: the others load, and it is never
// in the tables, so a save can neither write nor back it up.
TEST_F(LoadTest, AnUnreadableFileIsSkippedAndLeftAlone) {
  put_fixture("basic.ics");
  const fs::path bad = put_fixture("unbalanced.ics");
  // Kept to compare with the file after a backup and a save have run.
  const std::string bad_bytes = slurp(bad);
  std::vector<UnreadableCalendar> skipped;
  const auto lines = traced([&] { skipped = parse_ics_files(); });
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].path, "Calendars/unbalanced.ics");
  EXPECT_EQ(skipped[0].key, "unbalanced.ics");
  EXPECT_NE(skipped[0].error.message.find("line 8"), std::string::npos) << skipped[0].error.message;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "skipping unreadable calendar Calendars/unbalanced.ics"),
            lines.end());
  EXPECT_EQ(calendar_names(), std::vector<std::string>{"basic.ics"});
  EXPECT_FALSE(CalendarsDirty.contains("unbalanced.ics"));
  EXPECT_TRUE(record(Edate(1, 10, 2024), "basic-1"));
  EXPECT_FALSE(record(Edate(5, 1, 2024), "unbalanced")) << "nothing of the skipped file is in the table";
  // Marks the good calendar as changed so that the save has a reason to write, and the bad file is
  // tested against a save that does some work.
  CalendarsDirty.set("basic.ics", true);
  traced([] {
    ASSERT_TRUE(backup_ics_files());
    generate_ics_files();
  });
  EXPECT_EQ(slurp(bad), bad_bytes);
  // A backup's name contains the name of its calendar after the date and time, so the search looks
  // for it anywhere in the file name.
  for (const auto& e : fs::directory_iterator(calendars / "Backups"))
    EXPECT_EQ(e.path().filename().string().find("unbalanced"), std::string::npos) << e.path();
}

// What is only unusual loads: events without a UID, creation dates that are
// no dates (or missing), text after END:VCALENDAR, events without a usable
// start date (not shown, named on the console). Each keeps its file's bytes
// through a save of an edit elsewhere in the calendar.
TEST_F(LoadTest, UnusualCalendarsLoadAndKeepTheirQuirks) {
  // The line ends are mixed on purpose: CRLF inside the calendar, then bare LF and a final lone CR
  // after its end. A writer that made them uniform would fail the check on the saved file.
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
      "BEGIN:VEVENT\r\nUID:year-zero\r\nCREATED:00001231T000000Z\r\nDTSTAMP:20230704T120000\r\n"
      "DTSTART;VALUE=DATE:20240301\r\nSUMMARY:Exported\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:nothing-but-start\r\nCREATED:yesterday\r\nDTSTART:20240302T100000\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nDTSTAMP:20240101T090000\r\nDTSTART;VALUE=DATE:20240303\r\nSUMMARY:No uid one\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nDTSTAMP:20240101T090000\r\nDTSTART;VALUE=DATE:20240303\r\nSUMMARY:No uid two\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\nX-COMMENT:Cached from 2022-02-20\n\nmore\r";
  put("odd.ics", text);
  put_fixture("missing_uid.ics");
  put_fixture("missing_dtstamp.ics");
  put_fixture("bad_created.ics");
  put_fixture("missing_dtstart.ics");
  put_fixture("bad_date.ics");
  std::vector<UnreadableCalendar> skipped;
  const auto lines = traced([&] { skipped = parse_ics_files(); });
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(skipped.empty()) << skipped.front().error.message;
  // The messages give file, line and event, as an event missing from the view would otherwise be
  // hard to find. February 30 has the form of a date but is not one.
  for (const char* hidden : {"not shown: Calendars/missing_dtstart.ics, line 9: event \"lacks-DTSTART\" has no DTSTART",
                             "not shown: Calendars/bad_date.ics, line 7: event \"bad-date\" has DTSTART "
                             "\"20240230\", which is no date"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), hidden), lines.end()) << hidden;
  EXPECT_TRUE(record(Edate(5, 1, 2024), "fine")) << "the rest of that calendar shows";
  EXPECT_EQ(CalendarsTable.at("missing_dtstart.ics")->children("VEVENT").size(), 2u) << "the hidden event is kept";

  // "Exported" has a CREATED in year 0, which is no usable date, so its DTSTAMP of July 4, 2023
  // counts. The event with CREATED "yesterday" has no DTSTAMP either and falls back to its own
  // day, March 2.
  struct Case {
    Edate date;
    const char* summary;
    Edate orderby;  // CREATED, else DTSTAMP, else DTSTART's date
  } cases[] = {
      {{3, 1, 2024}, "Exported", {7, 4, 2023}},
      {{3, 2, 2024}, "", {3, 2, 2024}},
      {{3, 3, 2024}, "No uid one", {1, 1, 2024}},
      {{3, 3, 2024}, "No uid two", {1, 1, 2024}},
      {{5, 2, 2024}, "Lunch without UID", {1, 1, 2024}},
      {{5, 2, 2024}, "Lunch without DTSTAMP", {5, 2, 2024}},
      {{2, 10, 2024}, "", {1, 1, 2024}},
  };
  for (const auto& c : cases) {
    auto day = EventsTable.find(c.date);
    ASSERT_NE(day, EventsTable.end()) << c.summary;
    EventDataPtr found;
    // Searched by summary because some of these events have no UID in the file. The two on March 3
    // are both found, so each got a key of its own and neither replaced the other.
    for (const auto& [uid, r] : day->second)
      if (r->summary == c.summary) found = r;
    ASSERT_TRUE(found) << c.summary << " on " << c.date.as_string();
    EXPECT_EQ(found->orderby, c.orderby) << c.summary;
  }

  // An edit in the odd calendar keeps every other byte of it.
  auto exported = record(Edate(3, 1, 2024), "year-zero");
  ASSERT_TRUE(exported);
  exported->summary = "Exported!";
  update_event_summary(exported, "Exported!");
  // The backup runs before the save, while the file on disk still has its content from before the
  // edit.
  traced([] {
    ASSERT_TRUE(backup_ics_files());
    generate_ics_files();
  });
  const std::string out = slurp(calendars / "odd.ics");
  EXPECT_TRUE(out.ends_with("END:VCALENDAR\r\nX-COMMENT:Cached from 2022-02-20\n\nmore\r")) << out;
  // The date that could not be used for ordering is written back as it was, neither corrected nor
  // dropped.
  EXPECT_NE(out.find("CREATED:00001231T000000Z\r\n"), std::string::npos);
  EXPECT_NE(out.find("SUMMARY:No uid one\r\n"), std::string::npos);
  EXPECT_NE(out.find("SUMMARY:No uid two\r\n"), std::string::npos);
  // The CRLF in the search text matters: without it the new line "SUMMARY:Exported!" would match
  // as well.
  EXPECT_EQ(out.find("SUMMARY:Exported\r\n"), std::string::npos);
}

TEST_F(LoadTest, CalendarsFolderThatIsMissingAFileOrUnreadable) {
  fs::remove_all(calendars);
  // One capture spans the four loads of this test and is released at its end.
  testing::internal::CaptureStdout();
  StoreError missing = load_failure();
  EXPECT_EQ(missing.kind(), "FileNotFoundError");
  EXPECT_NE(std::string(missing.what()).find("Calendars"), std::string::npos);

  // A plain file now has the folder's name, which must be told apart from a folder that is
  // missing.
  spit(calendars, "not a folder");
  StoreError file = load_failure();
  EXPECT_EQ(file.kind(), "NotADirectoryError");
  EXPECT_NE(std::string(file.what()).find("Calendars"), std::string::npos);

  fs::remove(calendars);
  fs::create_directory(calendars);
  put_fixture("basic.ics");
  // Refused through the hook and not by changing the folder's mode, since a test run as root could
  // still list it.
  set_file_fault_hook(make_fault_hook({{FileOp::List, 1, EACCES}}));
  StoreError folder = load_failure();
  EXPECT_EQ(folder.kind(), "PermissionError");
  EXPECT_NE(std::string(folder.what()).find("Calendars"), std::string::npos);

  // Takes the place of the earlier hook, so the listing works again and the load gets as far as
  // reading the file. The last field limits the fault to that file.
  set_file_fault_hook(make_fault_hook({{FileOp::Read, 1, EACCES, "basic.ics"}}));
  StoreError unreadable = load_failure();
  EXPECT_EQ(unreadable.kind(), "PermissionError");
  EXPECT_NE(std::string(unreadable.what()).find("Calendars/basic.ics"), std::string::npos);
  testing::internal::GetCapturedStdout();
}

// A calendar must be a plain file of at most 1 GB, with a name that is text.
// A FIFO named x.ics once hung start-up in open(), a link to /dev/zero was
// read until memory ran out, and a name that is not UTF-8 was listed in the
// forms but could not be chosen. Each now fails like a calendar that does
// not parse: a StoreError naming the file, in plain words.
TEST_F(LoadTest, FilesThatCannotBeACalendarFailNamingTheFile) {
  const std::string good = slurp(fixture_path("basic.ics"));
  // Each case makes one entry that has a calendar's name but cannot be one. In the name with the
  // byte E9, that byte would begin a longer UTF-8 sequence but a dot follows, so it is invalid;
  // the message spells it as the characters \xe9 to remain readable text.
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
    const char* kind;
    std::string words;
  } cases[] = {
      {"x.ics", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "OSError",
       "Not a plain file but a FIFO: Calendars/x.ics"},
      {"zero.ics", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "OSError",
       "Not a plain file but a character device: Calendars/zero.ics"},
      {"huge.ics",
       [](const fs::path& p) {
         // The file must exist before it can be resized.
         spit(p, "");
         // One byte over the limit is the smallest size that must be refused.
         fs::resize_file(p, MAX_FILE_BYTES + 1);  // sparse: nothing is written
       },
       "OSError", "File too large: over the 1 GB a calendar may hold: Calendars/huge.ics"},
      {"caf\xe9.ics", [&](const fs::path& p) { spit(p, good); }, "UnicodeDecodeError",
       "The file name is not valid UTF-8 text; rename the file to use it as a calendar: "
       "Calendars/caf\\xe9.ics"},
  };
  for (const auto& c : cases) {
    // Names the case in failures raised inside make, which knows nothing of the case it belongs
    // to.
    SCOPED_TRACE(c.words);
    fs::remove_all(calendars);
    fs::create_directory(calendars);
    c.make(calendars / c.name);
    settings({});
    testing::internal::CaptureStdout();
    StoreError e = load_failure();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(e.kind(), c.kind) << e.what();
    // The whole message is compared and not just a part, because the plain wording is what this
    // test protects.
    EXPECT_EQ(std::string(e.what()), c.words);
    EXPECT_EQ(CalendarsTable.size(), 0u);
  }
  // A link to a plain calendar elsewhere loads as that calendar.
  fs::remove_all(calendars);
  fs::create_directories(root / "sync");
  spit(root / "sync" / "real.ics", good);
  fs::create_directory(calendars);
  fs::create_symlink("../sync/real.ics", calendars / "linked.ics");
  traced([] { parse_ics_files(); });
  // The calendar goes by the name of the link and not by that of the file it leads to.
  EXPECT_EQ(calendar_names(), std::vector<std::string>{"linked.ics"});
}

TEST_F(LoadTest, HugeSummaryAndNulBytesLoadIntact) {
  // Ten MiB in one property, far more than a fixed line buffer would be likely to hold.
  const std::string huge(10 * 1024 * 1024, 'x');
  // The NUL is added as a single character; inside one literal it would end the text and "after"
  // would be lost.
  const std::string with_nul = std::string("before") + '\0' + "after";
  put("big.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:x\nBEGIN:VEVENT\nUID:big\nDTSTAMP:20240101T000000\n"
                 "DTSTART;VALUE=DATE:20240701\nSUMMARY:" + huge + "\nDESCRIPTION:" + with_nul +
                 "\nEND:VEVENT\nEND:VCALENDAR\n");
  traced([] { parse_ics_files(); });
  auto r = record(Edate(7, 1, 2024), "big");
  ASSERT_TRUE(r);
  // The size is checked on its own first, as it gives a short message when the text was cut.
  EXPECT_EQ(r->summary.size(), huge.size());
  EXPECT_EQ(r->summary, huge);
  EXPECT_EQ(r->description, with_nul);
}

}  // namespace
