// `mobrin --export FROM TO FILE` run as a program with no display: the
// file it writes reads back in python3-icalendar with the range's events,
// and wrong words or the setting off write nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agenda/agenda_run.h"
#include "support/files.h"

namespace agendatest {
namespace {

// The series falls on 5, 12, 19 and 26 January and on 2 and 9 February 2026, with the date of 12
// January moved from 09:00 to 14:00. For an export of February this gives one event wholly outside
// (2 January), one wholly inside (3 February) and a series that straddles the start.
const std::string WORK =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//export//EN\r\n"
    "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;TZID=Europe/Berlin:20260105T090000\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=6\r\nSUMMARY:Weekly\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260112T090000\r\n"
    "DTSTART;TZID=Europe/Berlin:20260112T140000\r\nSUMMARY:Weekly later\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:early\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20260102\r\n"
    "SUMMARY:Early\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:feb\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20260203\r\n"
    "SUMMARY:In February\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// An agenda folder whose one calendar is WORK, with runs of --export in place of --agenda.
class ExportFolder : public AgendaFolder {
 public:
  explicit ExportFolder(bool importexport = true) {
    // This replaces the file the base constructor wrote, so the view settings have to be given
    // again. With `importexport` false the line is left out, not written as false.
    settings(view_settings_yaml(false) + "maxbackups: 3\nretainLiteralBackslashes: false\n" +
             (importexport ? "importexport: true\n" : ""));
    testsupport::spit(path() / "Calendars" / "work.ics", WORK);
  }
  AgendaResult run_export(const std::vector<std::string>& args) const {
    std::vector<std::string> words{(path() / "mobrin").string(), "--export"};
    words.insert(words.end(), args.begin(), args.end());
    AgendaResult r;
    r.status = run_process(words, "Europe/Berlin", {}, path() / "out.txt", path() / "err.txt");
    r.out = testsupport::slurp(path() / "out.txt");
    r.err = testsupport::slurp(path() / "err.txt");
    return r;
  }
  std::string read_back(const fs::path& file) const {
    const fs::path script = fs::path(MOBRIN_SOURCE_DIR) / "tests" / "store" / "exported_events.py";
    run_process({"/usr/bin/python3", script.string(), file.string()}, "UTC", {}, path() / "py_out.txt",
                path() / "py_err.txt");
    // The script's exit status is not looked at: its error text is joined to its output, so a
    // Python failure shows up as a mismatch in the caller's comparison.
    return testsupport::slurp(path() / "py_out.txt") + testsupport::slurp(path() / "py_err.txt");
  }
};

TEST(Export, WritesTheRangesEventsAsAFileOthersRead) {
  const ExportFolder f;
  const fs::path file = f.path() / "feb.ics";
  const AgendaResult r = f.run_export({"2026-02-01", "2026-02-28", file.string()});
  // Stops the test here on failure, since reading back makes no sense without a written file.
  ASSERT_EQ(r.status, 0) << r.err;
  // The count is of VEVENTs, not of dates: the February event, the series and its changed date
  // make 3, though the series alone has two dates in the range.
  EXPECT_EQ(r.out, "3 events written to " + file.string() + "\n");
  // The series has its last dates in February: it goes whole, with its changed date.
  EXPECT_EQ(f.read_back(file),
            "EVENT\tfeb\t-\tIn February\n"
            "EVENT\tweekly\t-\tWeekly\n"
            "EVENT\tweekly\t20260112T090000\tWeekly later\n"
            "ZONE\tEurope/Berlin\n");
}

TEST(Export, WrongWordsOrTheSettingOffWriteNothing) {
  struct Case {
    bool importexport;
    std::vector<std::string> args;  // "FILE" stands for the target
    int status;
    std::string said;
  };
  // The first row's words are the same as those of a good export, so only the setting can cause
  // its error. Status 2 goes with wrong words, status 1 with a target that cannot be written.
  const Case cases[] = {
      {false, {"2026-02-01", "2026-02-28", "FILE"}, 2, "unknown option '--export'"},
      {true, {"2026-02-01", "2026-02-28"}, 2, "--export needs two dates and a file"},
      {true, {"2026-02-30", "2026-03-01", "FILE"}, 2, "not a date"},
      {true, {"2026-03-01", "2026-02-01", "FILE"}, 2, "the range ends before it starts"},
      {true, {"2026-02-01", "2026-02-28", "no-such-folder/FILE"}, 1, "cannot write"},
  };
  for (const Case& c : cases) {
    // A new folder for each row, so no file from an earlier row can be there when the target's
    // absence is checked.
    const ExportFolder f(c.importexport);
    std::vector<std::string> args = c.args;
    const fs::path file = f.path() / "out.ics";
    // Cuts the four letters of "FILE" and puts what is left under the test folder: "FILE" becomes
    // out.ics directly in it, "no-such-folder/FILE" becomes no-such-folder/out.ics, whose parent
    // does not exist. The dates do not end in "FILE" and pass through unchanged.
    for (std::string& a : args)
      if (a.ends_with("FILE")) a = (f.path() / a.substr(0, a.size() - 4)).string() + "out.ics";
    const AgendaResult r = f.run_export(args);
    EXPECT_EQ(r.status, c.status) << c.said << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file)) << c.said;
    EXPECT_EQ(r.out, "") << c.said;
  }
}

}  // namespace
}  // namespace agendatest

namespace agendatest {
namespace {

TEST(ImportWord, WithTheSettingOffAFileNameIsAUsageErrorAsBefore) {
  const ExportFolder f(false);
  const fs::path invite = f.path() / "invite.ics";
  testsupport::spit(invite, WORK);
  // Taken before the run, so that the last check can show the calendar's text did not change,
  // although the file named on the command line holds valid events.
  const std::string before = testsupport::slurp(f.path() / "Calendars" / "work.ics");
  const int status = run_process({(f.path() / "mobrin").string(), invite.string()}, "UTC", {}, f.path() / "o.txt",
                                 f.path() / "e.txt");
  EXPECT_EQ(status, 2);
  EXPECT_NE(testsupport::slurp(f.path() / "e.txt").find("unexpected argument"), std::string::npos)
      << testsupport::slurp(f.path() / "e.txt");
  EXPECT_EQ(testsupport::slurp(f.path() / "Calendars" / "work.ics"), before);
}

}  // namespace
}  // namespace agendatest
