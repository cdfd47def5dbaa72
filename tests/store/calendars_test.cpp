// Calendars as a whole: a new empty calendar file, an empty file read as an
// empty calendar, a calendar's own name and colour, and the remembered
// choice of hidden calendars.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "ical/parse.h"
#include "store/calendar_properties.h"
#include "store/disk_state.h"
#include "store/edit.h"
#include "store/file_io.h"
#include "store/hidden_calendars.h"
#include "store/load.h"
#include "store/new_calendar.h"
#include "store/store_error.h"
#include "store/tables.h"
#include "store_fixture.h"
#include "support/command_output.h"

using namespace mobrin;
using namespace storetest;

namespace {

using testsupport::command_output;

// The calendar properties as Debian's python3-icalendar reads `path`, one
// "NAME=value" a line, and the number of events.
std::string read_by_python(const fs::path& path) {
  return command_output(
      "/usr/bin/python3 -c 'import sys, icalendar\n"
      "c = icalendar.Calendar.from_ical(open(sys.argv[1], \"rb\").read())\n"
      "for k in (\"VERSION\", \"PRODID\", \"X-WR-CALNAME\", \"COLOR\", \"X-APPLE-CALENDAR-COLOR\"):\n"
      "    print(k + \"=\" + str(c.get(k, \"\")))\n"
      "print(\"events=%d\" % len(c.walk(\"VEVENT\")))' '" +
      path.string() + "' 2>&1");
}

// Adds an event the way the Create dialog does.
void add_event(const std::string& calendar, const Edate& day, const std::string& summary) {
  auto record = std::make_shared<EventData>();
  record->uid = "new-" + summary;
  record->calendar = calendar;
  record->summary = summary;
  add_event_data(day, record);
}

class CalendarsTest : public StoreTest {};

TEST_F(CalendarsTest, NewCalendarIsAValidEmptyFileLoadedAtOnce) {
  put("Work.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nEND:VCALENDAR\r\n");
  ASSERT_TRUE(parse_ics_files().empty());

  EXPECT_EQ(create_calendar("Family; kids, pets", "#1A2b3C"), "Family; kids, pets.ics");
  const fs::path file = calendars / "Family; kids, pets.ics";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(read_by_python(file),
            "VERSION=2.0\nPRODID=Mobrin 3.0\nX-WR-CALNAME=Family; kids, pets\nCOLOR=darkslategray\n"
            "X-APPLE-CALENDAR-COLOR=#1A2B3CFF\nevents=0\n");

  // In the tables as a loaded, unchanged calendar: a later save compares
  // with the bytes written.
  ASSERT_TRUE(CalendarsTable.contains("Family; kids, pets.ics"));
  EXPECT_FALSE(CalendarsDirty.at("Family; kids, pets.ics"));
  ASSERT_TRUE(CalendarsOnDisk.find("Family; kids, pets.ics"));
  EXPECT_EQ(*CalendarsOnDisk.find("Family; kids, pets.ics")->bytes, slurp(file));
  EXPECT_EQ(calendar_shown_name("Family; kids, pets.ics"), "Family; kids, pets");
  EXPECT_EQ(calendar_own_color("Family; kids, pets.ics"), "#1a2b3c");
  EXPECT_EQ(calendar_event_count("Family; kids, pets.ics"), 0u);
}

TEST_F(CalendarsTest, RefusedNamesSayWhyAndMakeNothing) {
  put("Work.ics", "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Office\r\nEND:VCALENDAR\r\n");
  put(".hidden.ics", "");
  ASSERT_TRUE(parse_ics_files().empty());
  fs::create_directory(calendars / "Folder.ics");
  struct Case {
    std::string name;
    std::string says;
  };
  const Case cases[] = {
      {"", "needs a name"},
      {"a/b", "\"/\""},
      {"a\\b", "\"/\""},
      {"..", "start with \".\""},
      {".hidden", "start with \".\""},
      {"two\nlines", "control characters"},
      {" padded", "space"},
      {std::string(300, 'x'), "too long"},
      {"Work", "already there"},
      {"work", "already there"},    // the same file on a case-blind disk
      {"Office", "already there"},  // the name another calendar shows
      {"Folder", "already holds"},
  };
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(calendars)) files += e.exists() ? 1 : 0;
  for (const Case& c : cases) {
    const std::string problem = new_calendar_name_problem(c.name);
    EXPECT_NE(problem.find(c.says), std::string::npos) << "name \"" << c.name << "\" gave: " << problem;
    try {
      create_calendar(c.name, "#000000");
      ADD_FAILURE() << "made a calendar named \"" << c.name << "\"";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.kind(), "ValueError") << c.name;
    }
  }
  std::size_t after = 0;
  for (const auto& e : fs::directory_iterator(calendars)) after += e.exists() ? 1 : 0;
  EXPECT_EQ(after, files);
  EXPECT_EQ(CalendarsTable.size(), 1u);
  EXPECT_EQ(new_calendar_name_problem("Family"), "");
}

TEST_F(CalendarsTest, NewCalendarThatCannotBeWrittenLeavesNoFileAndNoCalendar) {
  set_file_fault_hook(make_fault_hook({{FileOp::Rename, 1, 28 /* ENOSPC */}}));
  EXPECT_THROW(create_calendar("Family", "#123456"), StoreError);
  set_file_fault_hook({});
  EXPECT_FALSE(CalendarsTable.contains("Family.ics"));
  for (const auto& e : fs::directory_iterator(calendars)) ADD_FAILURE() << "left behind: " << e.path();
}

TEST_F(CalendarsTest, EmptyFileIsAnEmptyCalendarThatSavesAsAValidOne) {
  put("Family.ics", "");
  ASSERT_TRUE(parse_ics_files().empty()) << "an empty file is no unreadable calendar";
  ASSERT_TRUE(CalendarsTable.contains("Family.ics"));
  EXPECT_EQ(calendar_event_count("Family.ics"), 0u);
  EXPECT_FALSE(CalendarsDirty.at("Family.ics"));

  // Unchanged, it is never written; with an event it becomes a whole file.
  EXPECT_TRUE(save());
  EXPECT_EQ(slurp(calendars / "Family.ics"), "");
  add_event("Family.ics", Edate(3, 5, 2024), "Dentist");
  EXPECT_TRUE(save());
  EXPECT_EQ(read_by_python(calendars / "Family.ics"),
            "VERSION=2.0\nPRODID=Mobrin 3.0\nX-WR-CALNAME=\nCOLOR=\nX-APPLE-CALENDAR-COLOR=\nevents=1\n");
}

TEST_F(CalendarsTest, EmptyFileChangedByAnotherProgramMergesOnSave) {
  put("Family.ics", "");
  ASSERT_TRUE(parse_ics_files().empty());
  add_event("Family.ics", Edate(3, 5, 2024), "Mine");
  put("Family.ics",
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:phone\r\nBEGIN:VEVENT\r\nUID:p1\r\nDTSTAMP:20240101T000000Z\r\n"
      "DTSTART;VALUE=DATE:20240306\r\nSUMMARY:Theirs\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  EXPECT_TRUE(save());
  const std::string text = slurp(calendars / "Family.ics");
  EXPECT_NE(text.find("SUMMARY:Mine"), std::string::npos) << text;
  EXPECT_NE(text.find("SUMMARY:Theirs"), std::string::npos) << text;
}

TEST_F(CalendarsTest, ShownNameAndOwnColourFollowTheFile) {
  struct Case {
    std::string properties;
    std::string name;
    std::optional<std::string> color;
  };
  const Case cases[] = {
      {"", "Cal", std::nullopt},
      {"X-WR-CALNAME:Home\\, garden\r\n", "Home, garden", std::nullopt},
      {"X-WR-CALNAME:  \r\n", "Cal", std::nullopt},  // a blank name is no name
      {"COLOR:teal\r\n", "Cal", "teal"},
      {"COLOR:#00ff00\r\n", "Cal", "#00ff00"},  // hex, as some programs write
      {"COLOR:something\r\n", "Cal", "something"},
      {"X-APPLE-CALENDAR-COLOR:#FF8800FF\r\n", "Cal", "#FF8800"},  // Tk has no opacity
      {"X-APPLE-CALENDAR-COLOR:#ff8800\r\n", "Cal", "#ff8800"},
      // The name nearest to the exact colour beside it: the exact colour.
      {"COLOR:darkorange\r\nX-APPLE-CALENDAR-COLOR:#FF8800FF\r\n", "Cal", "#ff8800"},
      {"X-APPLE-CALENDAR-COLOR:#7f7f7f\r\nCOLOR:grey\r\n", "Cal", "#7f7f7f"},  // another name for gray
      // Any other COLOR was set elsewhere after the exact one: it wins.
      {"X-APPLE-CALENDAR-COLOR:#ff8800\r\nCOLOR:navy\r\n", "Cal", "navy"},
      {"X-APPLE-CALENDAR-COLOR:#ff8800\r\nCOLOR:#00ff00\r\n", "Cal", "#00ff00"},
      {"COLOR:darkorange\r\nX-APPLE-CALENDAR-COLOR:nothex\r\n", "Cal", "darkorange"},
      {"COLOR:\r\nX-APPLE-CALENDAR-COLOR:#112233FF\r\n", "Cal", "#112233"},
  };
  for (const Case& c : cases) {
    CalendarsTable.clear();
    put("Cal.ics", "BEGIN:VCALENDAR\r\n" + c.properties + "END:VCALENDAR\r\n");
    ASSERT_TRUE(parse_ics_files().empty()) << c.properties;
    EXPECT_EQ(calendar_shown_name("Cal.ics"), c.name) << c.properties;
    EXPECT_EQ(calendar_own_color("Cal.ics"), c.color) << c.properties;
  }
}

TEST_F(CalendarsTest, ColourAndRenameChangeOnlyTheirLinesAndSave) {
  const std::string event =
      "BEGIN:VEVENT\r\nUID:e1\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:20240305\r\nSUMMARY:x\r\n"
      "END:VEVENT\r\n";
  put("Work.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:other\r\nCOLOR:red\r\nX-OTHER:kept\r\n" + event +
                      "END:VCALENDAR\r\n");
  ASSERT_TRUE(parse_ics_files().empty());
  set_calendar_color("Work.ics", "#00AA11");
  set_calendar_name("Work.ics", "Büro; main");
  EXPECT_TRUE(CalendarsDirty.at("Work.ics"));
  EXPECT_THROW(set_calendar_color("Work.ics", "red"), std::invalid_argument);
  EXPECT_THROW(set_calendar_name("Work.ics", "  "), std::invalid_argument);
  EXPECT_TRUE(save());
  EXPECT_EQ(slurp(calendars / "Work.ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:other\r\nCOLOR:limegreen\r\nX-OTHER:kept\r\n"
            "X-APPLE-CALENDAR-COLOR:#00AA11FF\r\nX-WR-CALNAME:Büro\\; main\r\n" +
                event + "END:VCALENDAR\r\n");
  EXPECT_EQ(calendar_shown_name("Work.ics"), "Büro; main");
}

TEST_F(CalendarsTest, ColourEditedHereSurvivesAnOutsideChangeOfTheFile) {
  const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:other\r\nCOLOR:red\r\n";
  put("Work.ics", head + "END:VCALENDAR\r\n");
  ASSERT_TRUE(parse_ics_files().empty());
  set_calendar_color("Work.ics", "#0000ff");
  // Another program adds an event and a property of its own meanwhile.
  put("Work.ics", head + "X-SYNC:1\r\nBEGIN:VEVENT\r\nUID:p1\r\nDTSTAMP:20240101T000000Z\r\n"
                         "DTSTART;VALUE=DATE:20240306\r\nSUMMARY:Theirs\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  EXPECT_TRUE(save());
  std::string text = slurp(calendars / "Work.ics");
  EXPECT_NE(text.find("\r\nCOLOR:blue\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(":red"), std::string::npos) << text;
  EXPECT_NE(text.find("X-SYNC:1"), std::string::npos) << text;
  EXPECT_NE(text.find("SUMMARY:Theirs"), std::string::npos) << text;

  // Once saved, the colour is the file's: a later outside change of it wins
  // over an edit here of something else.
  add_event("Work.ics", Edate(3, 7, 2024), "Mine");
  put("Work.ics", slurp(calendars / "Work.ics").replace(text.find("\r\nCOLOR:blue\r\n"), 14, "\r\nCOLOR:#00ff00\r\n"));
  EXPECT_TRUE(save());
  text = slurp(calendars / "Work.ics");
  EXPECT_NE(text.find("\r\nCOLOR:#00ff00\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SUMMARY:Mine"), std::string::npos) << text;
}

TEST_F(CalendarsTest, EmptyCalendarSavesWithoutAStandInEventOnlyWithTheCalendarsWindow) {
  for (const bool window : {false, true}) {
    CalendarsTable.clear();
    CalendarsDirty.clear();
    settings({{"calendarswindow", Value(window)}});
    put("Family.ics", "");
    ASSERT_TRUE(parse_ics_files().empty());
    set_calendar_color("Family.ics", "#123456");
    EXPECT_TRUE(save());
    const std::string text = slurp(calendars / "Family.ics");
    EXPECT_EQ(text.find("BEGIN:VEVENT") == std::string::npos, window) << text;
    EXPECT_NE(text.find("\r\nCOLOR:darkslategray\r\n"), std::string::npos) << text;
  }
}

TEST_F(CalendarsTest, HiddenCalendarsAreRememberedBesideTheSettings) {
  const fs::path state = root / CALENDARS_STATE_FILE_NAME;
  load_hidden_calendars(root.string());
  EXPECT_FALSE(any_calendar_hidden()) << "no state file hides nothing";
  set_calendar_hidden("Work.ics", true);
  set_calendar_hidden("a b; [exec rm].ics", true);
  set_calendar_hidden("Home.ics", false);  // shown already: nothing to write
  EXPECT_EQ(slurp(state), "Work.ics\na b; [exec rm].ics\n");
  load_hidden_calendars(root.string());  // as the next start reads it
  EXPECT_TRUE(calendar_hidden("Work.ics"));
  EXPECT_TRUE(calendar_hidden("a b; [exec rm].ics"));
  EXPECT_FALSE(calendar_hidden("Home.ics"));
  set_calendar_hidden("Work.ics", false);
  EXPECT_EQ(slurp(state), "a b; [exec rm].ics\n");

  // Written by hand on another system: CR LF ends and blank lines.
  spit(state, "One.ics\r\n\r\nTwo.ics\r\n");
  load_hidden_calendars(root.string());
  EXPECT_EQ(hidden_calendars(), (std::set<std::string>{"One.ics", "Two.ics"}));

  // A write that fails keeps both the file and the choice as they were.
  set_file_fault_hook(make_fault_hook({{FileOp::Write, 1, 28}}));
  EXPECT_THROW(set_calendar_hidden("Three.ics", true), StoreError);
  set_file_fault_hook({});
  EXPECT_FALSE(calendar_hidden("Three.ics"));
  EXPECT_EQ(slurp(state), "One.ics\r\n\r\nTwo.ics\r\n");
  EXPECT_THROW(set_calendar_hidden("line\nbreak.ics", true), StoreError);

  // Without a folder (the setting off) nothing is hidden or written.
  load_hidden_calendars("");
  EXPECT_FALSE(any_calendar_hidden());
}

}  // namespace
