#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>

#include "base/platform.h"
#include "store/file_io.h"
#include "store/load.h"
#include "store/store_error.h"
#include "store/tables.h"
#include "store_fixture.h"

using namespace mobrin;
using namespace storetest;

namespace {

EventDataPtr record(const Edate& d, const std::string& uid) {
  auto day = EventsTable.find(d);
  if (day == EventsTable.end()) return nullptr;
  const EventDataPtr* r = day->second.find(uid);
  return r ? *r : nullptr;
}

std::vector<std::string> keys(const DayEvents& day) {
  std::vector<std::string> out;
  for (const auto& [uid, rec] : day) out.push_back(uid);
  return out;
}

std::vector<std::string> calendar_names() {
  std::vector<std::string> out;
  for (const auto& [name, cal] : CalendarsTable) out.push_back(name);
  return out;
}

// Loads and returns the failure, or fails the test when the load succeeds.
StoreError load_failure() {
  try {
    parse_ics_files();
  } catch (const StoreError& e) {
    return e;
  }
  ADD_FAILURE() << "the load did not fail";
  return StoreError("", "");
}

class LoadTest : public StoreTest {};

TEST_F(LoadTest, TracesTheFolderAndEachFileInTableOrder) {
  put_fixture("basic.ics", "a.ics");
  put_fixture("categories.ics", "b.ics");
  put_fixture("same_uid.ics", "c.ics");
  auto lines = traced([] { parse_ics_files(); });
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Parsing Calendars");
  std::vector<std::string> expected;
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
  fs::create_directories(calendars / "folder.ics");

  struct Case {
    bool windows;
    std::set<std::string> names;
  } cases[] = {{false, {"a.ics"}}, {true, {"a.ics", "WORK.ICS", "Mixed.Ics"}}};
  for (const auto& c : cases) {
    RunningOnWindows = c.windows;
    auto listed = list_calendar_files("Calendars");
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
  EXPECT_EQ(full->orderby, Edate(12, 31, 2023));
  const auto& calendar = CalendarsTable.at("basic.ics");
  auto vevents = calendar->children("VEVENT");
  ASSERT_EQ(vevents.size(), 2u);
  EXPECT_EQ(full->veventobj, vevents[0]) << "the record holds the very component of the calendar";

  auto bare = record(Edate(1, 10, 2024), "basic-2");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->summary, "");
  EXPECT_EQ(bare->description, "");
  EXPECT_EQ(bare->category, "");
  EXPECT_EQ(bare->orderby, Edate(1, 2, 2024));
  EXPECT_EQ(bare->veventobj, vevents[1]);
}

TEST_F(LoadTest, TextRulesForQuotesAndBackslashes) {
  put_fixture("quote_escape.ics");
  put_fixture("backslashes.ics");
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

TEST_F(LoadTest, DatesAreTakenAsWrittenAndOrderbyPrefersCreated) {
  put_fixture("zoned_dates.ics");
  traced([] { parse_ics_files(); });
  struct Case {
    Edate date;
    const char* uid;
    Edate orderby;
  } cases[] = {
      {{1, 15, 2024}, "utc", {1, 1, 2024}},
      {{1, 16, 2024}, "tzid", {1, 1, 2024}},
      {{1, 17, 2024}, "created-wins", {7, 4, 2022}},
      {{1, 17, 2024}, "dtstamp-only", {12, 25, 2023}},
  };
  for (const auto& c : cases) {
    auto r = record(c.date, c.uid);
    ASSERT_TRUE(r) << c.uid << " under " << c.date.as_string();
    EXPECT_EQ(r->orderby, c.orderby) << c.uid;
  }
  EXPECT_EQ(EventsTable.size(), 3u);
  // The time zone stays in the calendar, untouched.
  EXPECT_TRUE(CalendarsTable.at("zoned_dates.ics")->has_child("VTIMEZONE"));
}

TEST_F(LoadTest, SameUidOnOneDateKeepsTheLastReadAndBothComponents) {
  put_fixture("same_uid.ics");
  traced([] { parse_ics_files(); });
  auto day = EventsTable.at(Edate(4, 1, 2024));
  ASSERT_EQ(day.size(), 1u);
  EXPECT_EQ(record(Edate(4, 1, 2024), "twin")->summary, "second twin");
  EXPECT_EQ(record(Edate(4, 2, 2024), "twin")->summary, "twin next day");
  EXPECT_EQ(CalendarsTable.at("same_uid.ics")->children("VEVENT").size(), 3u);
}

TEST_F(LoadTest, TwoCalendarsShareADateInLoadOrder) {
  put_fixture("basic.ics", "one.ics");
  put("two.ics",
      "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:x\nBEGIN:VEVENT\nUID:other\nDTSTAMP:20240101T000000\n"
      "DTSTART;VALUE=DATE:20240110\nEND:VEVENT\nBEGIN:VEVENT\nUID:basic-1\nDTSTAMP:20240101T000000\n"
      "DTSTART;VALUE=DATE:20240110\nSUMMARY:from two\nEND:VEVENT\nEND:VCALENDAR\n");
  traced([] { parse_ics_files(); });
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
  EXPECT_FALSE(record(Edate(1, 12, 2024), "weekly"));
  EXPECT_TRUE(record(Edate(1, 5, 2024), "weekly")->veventobj->has_child("VALARM"));
}

TEST_F(LoadTest, FoldedCrlfFileLoads) {
  put_fixture("crlf_folded.ics");
  traced([] { parse_ics_files(); });
  EXPECT_EQ(record(Edate(6, 1, 2024), "crlf-1")->summary, "Folded summary with \u00e9 and \u2713");
}

TEST_F(LoadTest, BadFilesStopTheLoadNamingFileLineAndEvent) {
  struct Case {
    const char* fixture;
    const char* kind;
    std::vector<std::string> parts;  // each must be in the message
  } cases[] = {
      {"missing_uid.ics", "ParseError", {"Calendars/missing_uid.ics", "line 9", "Lunch without UID", "UID"}},
      {"missing_dtstamp.ics", "ParseError", {"Calendars/missing_dtstamp.ics", "line 9", "lacks-DTSTAMP", "DTSTAMP"}},
      {"missing_dtstart.ics", "ParseError", {"Calendars/missing_dtstart.ics", "line 9", "lacks-DTSTART", "DTSTART"}},
      {"bad_date.ics", "ValueError", {"Calendars/bad_date.ics", "line 7", "bad-date", "20240230"}},
      {"bad_created.ics", "ValueError", {"Calendars/bad_created.ics", "line 7", "bad-created", "CREATED"}},
      {"invalid_utf8.ics", "UnicodeDecodeError", {"Calendars/invalid_utf8.ics", "line 8"}},
      {"truncated.ics", "ParseError", {"Calendars/truncated.ics"}},
      {"unbalanced.ics", "ParseError", {"Calendars/unbalanced.ics", "line 8"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(calendars);
    fs::create_directory(calendars);
    put_fixture(c.fixture);
    settings({});
    testing::internal::CaptureStdout();
    StoreError e = load_failure();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(e.kind(), c.kind) << c.fixture << ": " << e.what();
    for (const auto& part : c.parts)
      EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << c.fixture << ": " << e.what();
  }
}

TEST_F(LoadTest, CalendarsFolderThatIsMissingAFileOrUnreadable) {
  fs::remove_all(calendars);
  testing::internal::CaptureStdout();
  StoreError missing = load_failure();
  EXPECT_EQ(missing.kind(), "FileNotFoundError");
  EXPECT_NE(std::string(missing.what()).find("Calendars"), std::string::npos);

  spit(calendars, "not a folder");
  StoreError file = load_failure();
  EXPECT_EQ(file.kind(), "NotADirectoryError");
  EXPECT_NE(std::string(file.what()).find("Calendars"), std::string::npos);

  fs::remove(calendars);
  fs::create_directory(calendars);
  put_fixture("basic.ics");
  set_file_fault_hook(make_fault_hook({{FileOp::List, 1, EACCES}}));
  StoreError folder = load_failure();
  EXPECT_EQ(folder.kind(), "PermissionError");
  EXPECT_NE(std::string(folder.what()).find("Calendars"), std::string::npos);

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
         spit(p, "");
         fs::resize_file(p, MAX_FILE_BYTES + 1);  // sparse: nothing is written
       },
       "OSError", "File too large: over the 1 GB a calendar may hold: Calendars/huge.ics"},
      {"caf\xe9.ics", [&](const fs::path& p) { spit(p, good); }, "UnicodeDecodeError",
       "The file name is not valid UTF-8 text; rename the file to use it as a calendar: "
       "Calendars/caf\\xe9.ics"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    fs::remove_all(calendars);
    fs::create_directory(calendars);
    c.make(calendars / c.name);
    settings({});
    testing::internal::CaptureStdout();
    StoreError e = load_failure();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(e.kind(), c.kind) << e.what();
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
  EXPECT_EQ(calendar_names(), std::vector<std::string>{"linked.ics"});
}

TEST_F(LoadTest, HugeSummaryAndNulBytesLoadIntact) {
  const std::string huge(10 * 1024 * 1024, 'x');
  const std::string with_nul = std::string("before") + '\0' + "after";
  put("big.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:x\nBEGIN:VEVENT\nUID:big\nDTSTAMP:20240101T000000\n"
                 "DTSTART;VALUE=DATE:20240701\nSUMMARY:" + huge + "\nDESCRIPTION:" + with_nul +
                 "\nEND:VEVENT\nEND:VCALENDAR\n");
  traced([] { parse_ics_files(); });
  auto r = record(Edate(7, 1, 2024), "big");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->summary.size(), huge.size());
  EXPECT_EQ(r->summary, huge);
  EXPECT_EQ(r->description, with_nul);
}

}  // namespace
