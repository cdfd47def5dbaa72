/*
 * Checks how the first calendar file is created and read back, and the identifiers written into
 * it. The first-run tests call init_default_ics_file against a temporary folder under a fixed
 * clock, then compare the bytes on disk or load them through parse_ics_files and look in
 * EventsTable. Because the uid is random, it is picked out of the written text and put into the
 * expected text, so the rest can be compared exactly. The clock source, the line-end flag and the
 * set of uids in use are globals, so tests that change them also set them back or clear them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <regex>
#include <set>

#include "base/platform.h"
#include "store/default_calendar.h"
#include "store/identifiers.h"
#include "store/load.h"
#include "store/store_error.h"
#include "store/tables.h"
#include "store_fixture.h"

using namespace mobrin;
using namespace storetest;

namespace {

// The uids of a text: "Mobrin-date240305-time140709-pid<N>-<16 hex>".
std::vector<std::string> uids_in(const std::string& text) {
  std::vector<std::string> out;
  // The leading newline ties the match to the start of a line, and the pid limits it to uids made
  // by this process. Only the inner group is returned, and it ends after 16 hex digits, so a
  // suffix such as "-unicodefile" is not part of the result.
  const std::regex re("\nUID:(Mobrin-date240305-time140709-pid" + std::to_string(::getpid()) +
                      "-[0-9a-f]{16})");
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
    out.push_back((*it)[1]);
  return out;
}

// The first-run file for the fixed clock (2024-03-05 14:07:09 local, the
// stamps in UTC), lines joined with `eol`, with its random `uid`.
std::string expected_first_run(const std::string& eol, const std::string& uid) {
  // Read when the function is called, so it equals the stamp in the file only while the clock
  // stands still.
  const std::string stamp = icalendar_utc_datetime_now();
  // These are physical lines, not unfolded ones: the space that opens two of the DESCRIPTION lines
  // is the fold mark, and the \\n after it is the escaped line break of the text.
  const char* lines[] = {
      "BEGIN:VCALENDAR",
      "VERSION:2.0",
      "PRODID:Mobrin 3.0",
      "BEGIN:VEVENT",
      "DTSTART;VALUE=DATE:20240305",
      "SUMMARY:\u2713 Calendar created",
      "DESCRIPTION:\u261e Your default iCalendar ics file was generated \u261c",
      " \\nIt is stored in your Calendars folder\\, and can now be selected in the",
      " \\nCalendar pulldown of event-edit dialogs opened on day clicks and pastes.\\n",
      "CATEGORIES:+blues",
      "CREATED:@STAMP@",
      "DTSTAMP:@STAMP@",
      "UID:@UID@",
      "X-MOBRIN-VERSION:3.0",
      "END:VEVENT",
      "END:VCALENDAR",
  };
  std::string out;
  for (const char* line : lines) {
    // The separator goes in front of each line but the first, so the expected file ends right
    // after END:VCALENDAR with no final line end.
    if (!out.empty()) out += eol;
    // The replacement is a regex format string in which a dollar sign would be special; uids and
    // stamps hold only letters, digits and hyphens.
    out += std::regex_replace(std::regex_replace(line, std::regex("@UID@"), uid), std::regex("@STAMP@"), stamp);
  }
  return out;
}

class FirstRunTest : public StoreTest {};

TEST_F(FirstRunTest, WritesTheExactTextWithNativeLineEnds) {
  struct Case {
    bool windows;
    const char* eol;
  } cases[] = {{false, "\n"}, {true, "\r\n"}};
  for (const auto& c : cases) {
    RunningOnWindows = c.windows;
    // The file of the previous pass has to go, since an existing calendar file stops the creation.
    // In the first pass there is nothing to remove, and fs::remove then just returns false.
    fs::remove(calendars / "Mobrin-default-calendar.ics");
    auto lines = traced([] { init_default_ics_file(); });
    EXPECT_EQ(lines, std::vector<std::string>{"Creating new calendar file: Calendars/Mobrin-default-calendar.ics"});
    const std::string text = slurp(calendars / "Mobrin-default-calendar.ics");
    // Exactly one uid must be found before uids[0] is used. With \r\n line ends the pattern still
    // matches, because \n is the character directly before UID.
    const auto uids = uids_in(text);
    ASSERT_EQ(uids.size(), 1u) << text;
    EXPECT_EQ(text, expected_first_run(c.eol, uids[0])) << "windows " << c.windows;
  }
  // The flag is global and would otherwise carry Windows line ends into later tests.
  RunningOnWindows = false;
  EXPECT_EQ(fs::directory_iterator(calendars)->path().filename(), "Mobrin-default-calendar.ics");
  EXPECT_EQ(std::distance(fs::directory_iterator(calendars), fs::directory_iterator()), 1)
      << "no temporary file is left behind";
}

TEST_F(FirstRunTest, LoadsBackWithTheWelcomeEvent) {
  traced([] {
    init_default_ics_file();
    parse_ics_files();
  });
  // at() throws when the day is missing, so a file that failed to load ends the test here. Edate
  // takes month, day, year.
  const auto& day = EventsTable.at(Edate(3, 5, 2024));
  ASSERT_EQ(day.size(), 1u);
  const EventDataPtr& r = day.begin()->second;
  EXPECT_EQ(r->summary, "\u2713 Calendar created");
  EXPECT_EQ(r->category, "+blues");
  EXPECT_EQ(r->calendar, "Mobrin-default-calendar.ics");
  // Loading undoes both layers of the written form: the folds vanish, \\n becomes a line break and
  // the escaped comma a plain one.
  EXPECT_EQ(r->description,
            "\u261e Your default iCalendar ics file was generated \u261c\n"
            "It is stored in your Calendars folder, and can now be selected in the\n"
            "Calendar pulldown of event-edit dialogs opened on day clicks and pastes.\n");
  // The event's day and the clock's day are the same here, so this check does not tell which of
  // them orderby follows; the edit tests do.
  EXPECT_EQ(r->orderby, Edate(3, 5, 2024));
  EXPECT_TRUE(uid_in_use(r->uid));
}

TEST_F(FirstRunTest, AddsTheUnicodeEventWhenTheSheetReadsAsUtf8) {
  fs::create_directory(root / "docetc");
  // The sheet mixes two-, three- and four-byte characters, a literal backslash and both kinds of
  // line end. The loop adds 40 times 7 octets, 280 in all, so the description has to be folded
  // several times, with multi-byte characters near the cuts.
  std::string sheet = "Arrows \u2190 \u2192; checks \u2713, emoji \U0001F600\\ and a long line:";
  for (int i = 0; i < 40; ++i) sheet += " \u00e9\u00e8\u00ea";
  sheet += "\nsecond line\r\nthird line\n";
  spit(root / "docetc" / "unicode-cheat-sheet.txt", sheet);

  traced([] { init_default_ics_file(); });
  const std::string text = slurp(calendars / "Mobrin-default-calendar.ics");
  // The sheet itself holds one \r\n, so this also shows that its carriage return does not reach
  // the file.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_TRUE(text.ends_with("END:VEVENT\nEND:VCALENDAR"));
  const auto uids = uids_in(text);
  ASSERT_EQ(uids.size(), 2u) << text;
  // The captured part lacks the suffix, which is why the checks below add "-unicodefile"
  // themselves.
  const std::string uid = uids[1];
  EXPECT_NE(text.find("\nUID:" + uids[0] + "\n"), std::string::npos);
  EXPECT_NE(text.find("\nUID:" + uid + "-unicodefile\n"), std::string::npos);
  EXPECT_NE(uids[0], uids[1]) << "uids made in one second differ in their random part";
  EXPECT_NE(text.find("\nSUMMARY:Unicode cheatsheet\nDESCRIPTION:Arrows"), std::string::npos);
  const std::string stamp = icalendar_utc_datetime_now();
  EXPECT_NE(text.find("\nCATEGORIES:_wheat\nCREATED:" + stamp + "\nDTSTAMP:" + stamp + "\n"), std::string::npos);
  // Folded: the escaped text alone is cut at 75 octets, so only the first
  // line may run up to 12 octets longer ("DESCRIPTION:").
  bool in_description = false;
  // The flag marks the folded lines that follow the opening one, and the first line without a
  // leading space ends the run. The opening line may reach 75 + 12 = 87 octets, the continuations
  // 75 with their space included.
  for (const auto& line : split_lines(text)) {
    if (line.starts_with("DESCRIPTION:Arrows")) {
      in_description = true;
      EXPECT_LE(line.size(), 75u + 12u);
    } else if (in_description && line.starts_with(" ")) {
      EXPECT_LE(line.size(), 75u) << line;
    } else {
      in_description = false;
    }
  }

  traced([] { parse_ics_files(); });
  const auto& day = EventsTable.at(Edate(3, 5, 2024));
  ASSERT_EQ(day.size(), 2u);
  const EventData& unicode = *day.find(uid + "-unicodefile")->get();
  std::string expected = sheet;
  // One replace is enough, as the sheet has a single \r\n; it comes back from the file as \n.
  expected.replace(expected.find("\r\n"), 2, "\n");
  EXPECT_EQ(unicode.description, expected);
  EXPECT_EQ(unicode.category, "_wheat");
}

TEST_F(FirstRunTest, LeavesOutTheUnicodeEventSilentlyWhenTheSheetIsUnusable) {
  for (bool present : {false, true}) {
    if (present) {
      fs::create_directory(root / "docetc");
      // The byte E9 would open a three-byte UTF-8 sequence, but a space follows it, so the sheet
      // is not valid UTF-8.
      spit(root / "docetc" / "unicode-cheat-sheet.txt", "caf\xe9 in Latin-1\n");
    }
    fs::remove(calendars / "Mobrin-default-calendar.ics");
    auto lines = traced([] { init_default_ics_file(); });
    EXPECT_EQ(lines.size(), 1u) << "only the creation line is traced";
    const std::string text = slurp(calendars / "Mobrin-default-calendar.ics");
    const auto uids = uids_in(text);
    ASSERT_EQ(uids.size(), 1u) << text;
    // Comparing the whole text proves that no part of a second event was written, not even an
    // empty one.
    EXPECT_EQ(text, expected_first_run("\n", uids[0]));
    EXPECT_TRUE(reporter.popups.empty());
  }
}

TEST_F(FirstRunTest, AnyCalendarFileMeansNothingIsWritten) {
  // The file has no content at all, so its presence alone is what holds back the creation.
  put("empty.ics", "");
  auto lines = traced([] { init_default_ics_file(); });
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(fs::exists(calendars / "Mobrin-default-calendar.ics"));
}

TEST_F(FirstRunTest, MissingOrFileCalendarsFolderFails) {
  fs::remove_all(calendars);
  // Keeps trace output of the failing calls off the test log; the capture stays open until
  // GetCapturedStdout at the end.
  testing::internal::CaptureStdout();
  try {
    init_default_ics_file();
    ADD_FAILURE() << "no failure for a missing folder";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.kind(), "FileNotFoundError");
    EXPECT_NE(std::string(e.what()).find("Calendars/Mobrin-default-calendar.ics"), std::string::npos) << e.what();
  }
  // The folder was removed above, so its path is free to become a regular file, the second way in
  // which creating the calendar must fail.
  spit(calendars, "a file");
  EXPECT_THROW(init_default_ics_file(), StoreError);
  testing::internal::GetCapturedStdout();
}

TEST(Identifiers, FormsOfDatesAndUids) {
  set_clock_source([] { return fixed_time(2009, 11, 2, 8, 5, 3); });
  EXPECT_EQ(icalendar_date_now(), "20091102");
  EXPECT_EQ(icalendar_datetime_now(), "20091102T080503");
  // The same instant in UTC, whatever the zone the test runs in.
  const std::time_t t = fixed_time(2009, 11, 2, 8, 5, 3);
  // Works out the UTC form from the time_t with the C library, so the expected value does not come
  // from the function under test.
  std::tm u{};
  gmtime_r(&t, &u);
  char utc[32];
  std::strftime(utc, sizeof utc, "%Y%m%dT%H%M%SZ", &u);
  EXPECT_EQ(icalendar_utc_datetime_now(), utc);
  const std::string uid = icalendar_unique_id();
  // The uid carries the year with two digits: 2009-11-02 08:05:03 gives date091102 and time080503.
  const std::string prefix = "Mobrin-date091102-time080503-pid" + std::to_string(::getpid()) + "-";
  EXPECT_TRUE(uid.starts_with(prefix)) << uid;
  EXPECT_TRUE(std::regex_match(uid.substr(prefix.size()), std::regex("[0-9a-f]{16}"))) << uid;
  // Without the fixed source the values can't be known in advance, so only their shapes are
  // checked from here on.
  set_clock_source({});
  EXPECT_TRUE(std::regex_match(icalendar_datetime_now(), std::regex(R"(\d{8}T\d{6})")));
  EXPECT_TRUE(std::regex_match(icalendar_utc_datetime_now(), std::regex(R"(\d{8}T\d{6}Z)")));
  EXPECT_TRUE(std::regex_match(icalendar_unique_id(), std::regex(R"(Mobrin-date\d{6}-time\d{6}-pid\d+-[0-9a-f]{16})")));
}

// Uids made in one second, here or on another machine, differ by their
// random part; new_unique_uid still never hands out one in use.
TEST(Identifiers, UidsOfOneSecondDiffer) {
  set_clock_source([] { return fixed_time(); });
  // Starts from an empty set, so uids registered by earlier tests play no part.
  forget_uids_in_use();
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string uid = new_unique_uid();
    // new_unique_uid registers what it returns, so a caller need not mark the uid as used.
    EXPECT_TRUE(uid_in_use(uid));
    EXPECT_TRUE(seen.insert(uid).second) << uid;
  }
  set_clock_source({});
}

}  // namespace
