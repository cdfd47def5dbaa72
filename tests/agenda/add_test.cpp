// `mobrin --add` run as a program with no display: the event it writes is
// what the agenda then shows and what python3-icalendar reads, a wrong
// argument changes no file, and the write is the program's save (backup
// first).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "agenda/agenda_run.h"
#include "support/files.h"

namespace agendatest {
namespace {

// Runs the built program in a scratch folder and judges each add from outside, by exit status,
// printed text, the bytes left in the calendars folder, the agenda's lines and what Python probes
// print. A test builds a folder seeded with this text, adds events through it, takes the printed
// uid as its handle, and looks that uid up in the file or in a probe's output. Events pile up in
// the folder for the length of a test, so expected counts include the seeded event of 2026-03-01.
// Runs reuse the same output files, so each output is read before the next run overwrites it.
const std::string CALENDAR_TEXT =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//add//EN\r\n"
    "BEGIN:VEVENT\r\nUID:kept-1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20260301\r\n"
    "SUMMARY:Already there\r\nX-OTHER;P=\"a,b\":kept as written\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// Settings that keep three backups, with the views of times on.
std::string add_settings() { return view_settings_yaml(true) + "maxbackups: 3\nretainLiteralBackslashes: false\n"; }

// A folder with settings and calendars ready for adding. Each named calendar starts with the same
// bytes, so comparing one with CALENDAR_TEXT later shows whether it was touched.
class AddFolder : public AgendaFolder {
 public:
  explicit AddFolder(const std::vector<std::string>& calendars = {"mobrin-default-calendar-home.ics"}) {
    settings(add_settings());
    for (const auto& name : calendars) testsupport::spit(calendar(name), CALENDAR_TEXT);
  }
  fs::path calendar(const std::string& name) const { return path() / "Calendars" / name; }
  // Each element of `args` reaches the program as a separate argument, so a title may arrive as
  // several words. `tz` is the zone the program runs in, not a --zone option. The output files lie
  // outside Calendars, so capturing them does not disturb what files() compares.
  AgendaResult add(const std::vector<std::string>& args, const std::string& tz = "Europe/Berlin") const {
    std::vector<std::string> words{(path() / "mobrin").string(), "--add"};
    words.insert(words.end(), args.begin(), args.end());
    AgendaResult r;
    r.status = run_process(words, tz, {}, path() / "add_out.txt", path() / "add_err.txt");
    r.out = testsupport::slurp(path() / "add_out.txt");
    r.err = testsupport::slurp(path() / "add_err.txt");
    return r;
  }
  // Every file under Calendars (backups included) with its bytes.
  std::map<std::string, std::string> files() const {
    // Keys are paths relative to the folder, so comparing two of these maps catches a file added,
    // removed or renamed as well as one whose bytes changed.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(path() / "Calendars"))
      if (e.is_regular_file()) out[fs::relative(e.path(), path()).string()] = testsupport::slurp(e.path());
    return out;
  }
};

// The uid line printed by a successful add, without its line end.
std::string uid_of(const AgendaResult& r) {
  // These are EXPECT checks because gtest's ASSERT macros cannot be used in a function that
  // returns a value. After a failure the caller still gets whatever text came first.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("\n")) << r.out;
  const std::string uid = r.out.substr(0, r.out.find('\n'));
  EXPECT_TRUE(uid.starts_with("Mobrin-date")) << uid;
  // Together with the line-end check above, this requires the output to be the uid line and
  // nothing else.
  EXPECT_EQ(r.out, uid + "\n");
  return uid;
}

// Splits at line feeds without adding an empty piece for a final one: "a\nb\n" and "a\nb" both
// give a and b, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    // The last piece had no line feed. Going on would compute npos + 1, which wraps to 0 and would
    // start over from the beginning without end.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// python3-icalendar's reading of each event: uid -> the probe's line.
std::map<std::string, std::string> read_back(const AddFolder& f, const std::string& calendar) {
  const fs::path script = fs::path(MOBRIN_SOURCE_DIR) / "tests" / "probe" / "event_times_probe.py";
  // The probe runs in UTC whatever zone the event was added in, so the computer's own zone cannot
  // colour its reading.
  const int status = run_process({"/usr/bin/python3", script.string(), f.calendar(calendar).string()}, "UTC",
                                 {}, f.path() / "probe_out.txt", f.path() / "probe_err.txt");
  EXPECT_EQ(status, 0) << testsupport::slurp(f.path() / "probe_err.txt");
  std::map<std::string, std::string> out;
  // The key is the text before the first bar. Lines with the same uid replace one another, so the
  // map's size counts distinct uids, not lines.
  for (const auto& line : lines_of(testsupport::slurp(f.path() / "probe_out.txt")))
    out[line.substr(0, line.find('|'))] = line;
  return out;
}

// Joins the probe's normal and error output, so an empty result means it printed nothing at all.
// The exit status is not looked at; a Python traceback would show in the returned text. It writes
// the same two files as read_back().
std::string problems_of(const AddFolder& f, const std::string& calendar) {
  const fs::path script = fs::path(MOBRIN_SOURCE_DIR) / "tests" / "probe" / "icalendar_probe.py";
  run_process({"/usr/bin/python3", script.string(), f.calendar(calendar).string()}, "UTC", {},
              f.path() / "probe_out.txt", f.path() / "probe_err.txt");
  return testsupport::slurp(f.path() / "probe_out.txt") + testsupport::slurp(f.path() / "probe_err.txt");
}

// Moves on by one character after a find, so overlapping matches count too: "aa" is found twice in
// "aaa".
std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The property line of event `uid` named `name` (its parameters and value).
std::string property_of(const std::string& file, const std::string& uid, const std::string& name) {
  // The line end is part of the search, so a uid that is merely the beginning of a longer one does
  // not match.
  const std::size_t event = file.find("UID:" + uid + "\r\n");
  if (event == std::string::npos) return "<no event>";
  // The nearest BEGIN:VEVENT before the uid and the first END:VEVENT after it bound the event, so
  // a property of a neighbouring event cannot be returned by mistake.
  const std::size_t begin = file.rfind("BEGIN:VEVENT", event), end = file.find("END:VEVENT", event);
  const std::string body = file.substr(begin, end - begin);
  // The name must start a line and be followed by ; or :, so asking for DTSTART cannot match a
  // longer name. The match stops at the first line break, so only the first line of a folded
  // property would be returned. `name` goes into the pattern unescaped and must hold no regex
  // characters.
  const std::regex line("(^|\r\n)(" + name + "[;:][^\r\n]*)");
  std::smatch m;
  return std::regex_search(body, m, line) ? m[2].str() : "<none>";
}

TEST(AddCommand, AgendaShowsTimedAllDayAndSeveralDayEvents) {
  const AddFolder f;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> agenda;  // the agenda lines of 2026-03-10..14 for this event
  };
  const std::string cal = "mobrin-default-calendar-home.ics";
  // The rows cover a timed event, a single day written month first, a span of days and a zone
  // unlike the computer's. The second date of a span is its last day: 12 to 14 March gives three
  // agenda lines.
  const std::vector<Case> cases = {
      {{"2026-03-10", "14:30", "Dentist", "at", "noon"}, {"2026-03-10\t14:30\t" + cal + "\tDentist at noon"}},
      {{"3/11/2026", "Holiday"}, {"2026-03-11\tall-day\t" + cal + "\tHoliday"}},
      {{"2026-03-12", "3/14/2026", "Trip"},
       {"2026-03-12\tall-day\t" + cal + "\tTrip", "2026-03-13\tall-day\t" + cal + "\tTrip",
        "2026-03-14\tall-day\t" + cal + "\tTrip"}},
      // 09:00 in UTC is 10:00 in Berlin, where the agenda runs.
      {{"--zone", "UTC", "2026-03-13", "09:00", "Call"}, {"2026-03-13\t10:00\t" + cal + "\tCall"}},
  };
  for (const Case& c : cases) {
    const AgendaResult r = f.add(c.args);
    // Called for its checks on status and output; the uid itself is not needed here.
    uid_of(r);
    EXPECT_EQ(r.err, "") << c.args[0];
    const std::string agenda = f.run({"2026-03-10", "2026-03-14"}, "Europe/Berlin").out;
    // Searched for rather than compared whole, because the agenda also holds the events of earlier
    // cases. The added line feed makes the title match to its end.
    for (const auto& line : c.agenda) EXPECT_NE(agenda.find(line + "\n"), std::string::npos) << line << "\n" << agenda;
  }
  const std::string agenda = f.run({"2026-03-01", "2026-03-31"}, "Europe/Berlin").out;
  // The count catches surplus lines that the searches above would pass over: 1 seeded, then 1 + 1
  // + 3 + 1 from the cases.
  EXPECT_EQ(lines_of(agenda).size(), 7u) << agenda;  // Already there, and the six days above
}

// Seven adds go into one file, which is then checked twice: as raw property lines and through the
// Python reader. Doing all the adds first is what shows that later ones reuse a zone definition
// already written.
TEST(AddCommand, IcalendarReadsTheTimesZonesAndOneVtimezone) {
  const AddFolder f;
  const std::string cal = "mobrin-default-calendar-home.ics";
  const std::string berlin = uid_of(f.add({"2026-03-10", "14:30", "15:15", "Berlin", "talk"}));
  const std::string berlin2 = uid_of(f.add({"2026-07-01", "9:00", "Summer"}));
  const std::string tokyo = uid_of(f.add({"--zone", "Asia/Tokyo", "--location", "Room 4; floor 2", "2026-03-10",
                                          "22:00", "2026-03-11", "01:00", "Late"}));
  // Run in New York with --zone UTC, so a start written as 08:00Z shows that the option wins over
  // the computer's zone.
  const std::string utc = uid_of(f.add({"--zone", "UTC", "2026-03-10", "08:00", "Zulu"}, "America/New_York"));
  const std::string allday = uid_of(f.add({"2026-03-12", "2026-03-14", "Trip"}));
  // The computer's zone as TZ may name it: a path into the zone files, a
  // name of UTC.
  const std::string tz_path = uid_of(f.add({"2026-03-11", "12:00", "Lunch"}, ":/usr/share/zoneinfo/Asia/Tokyo"));
  const std::string tz_utc = uid_of(f.add({"2026-03-11", "12:00", "Noon"}, "Etc/UTC"));
  const std::string file = testsupport::slurp(f.calendar(cal));

  struct Expect {
    std::string uid, dtstart, dtend;
  };
  // A timed event given no end lasts one hour: 9:00 ends at 10:00. An all-day DTEND is the day
  // after the last one, so a trip through 14 March ends on 20260315. UTC times carry a Z and no
  // TZID.
  for (const Expect& e : std::vector<Expect>{
           {berlin, "DTSTART;TZID=Europe/Berlin:20260310T143000", "DTEND;TZID=Europe/Berlin:20260310T151500"},
           {berlin2, "DTSTART;TZID=Europe/Berlin:20260701T090000", "DTEND;TZID=Europe/Berlin:20260701T100000"},
           {tokyo, "DTSTART;TZID=Asia/Tokyo:20260310T220000", "DTEND;TZID=Asia/Tokyo:20260311T010000"},
           {utc, "DTSTART:20260310T080000Z", "DTEND:20260310T090000Z"},
           {allday, "DTSTART;VALUE=DATE:20260312", "DTEND;VALUE=DATE:20260315"},
           {tz_path, "DTSTART;TZID=Asia/Tokyo:20260311T120000", "DTEND;TZID=Asia/Tokyo:20260311T130000"},
           {tz_utc, "DTSTART:20260311T120000Z", "DTEND:20260311T130000Z"},
       }) {
    EXPECT_EQ(property_of(file, e.uid, "DTSTART"), e.dtstart);
    EXPECT_EQ(property_of(file, e.uid, "DTEND"), e.dtend);
  }
  // The semicolon is escaped in the file as TEXT requires; the doubled backslash here is a single
  // one in the file.
  EXPECT_EQ(property_of(file, tokyo, "LOCATION"), "LOCATION:Room 4\\; floor 2");
  // Four events quote a TZID but share two zones, Berlin twice and Tokyo twice, so there are two
  // definitions. The UTC events add none.
  EXPECT_EQ(count_of(file, "BEGIN:VTIMEZONE\r\n"), 2u) << file;
  EXPECT_EQ(count_of(file, "\r\nTZID:Europe/Berlin\r\n"), 1u) << file;
  EXPECT_EQ(count_of(file, "\r\nTZID:Asia/Tokyo\r\n"), 1u) << file;
  // What was there keeps its bytes.
  EXPECT_NE(file.find("X-OTHER;P=\"a,b\":kept as written\r\n"), std::string::npos);

  // The independent reader: the same wall times, and instants in UTC.
  EXPECT_EQ(problems_of(f, cal), "");
  const auto events = read_back(f, cal);
  // Seven added events and the seeded one. This is an ASSERT because the at() calls below throw
  // when a uid is absent.
  ASSERT_EQ(events.size(), 8u);
  // After the uid come the start as wall time and in UTC, the zone, then the end in both forms.
  // Berlin is one hour ahead in March, so 14:30 is 13:30Z; in July it is two ahead, so 09:00 is
  // 07:00Z.
  EXPECT_EQ(events.at(berlin), berlin + "|2026-03-10T14:30:00|2026-03-10T13:30:00Z|Europe/Berlin|"
                                        "2026-03-10T15:15:00|2026-03-10T14:15:00Z|-");
  EXPECT_EQ(events.at(berlin2), berlin2 + "|2026-07-01T09:00:00|2026-07-01T07:00:00Z|Europe/Berlin|"
                                          "2026-07-01T10:00:00|2026-07-01T08:00:00Z|-");
  // Tokyo is nine hours ahead, so the end at 01:00 on the 11th is 16:00Z on the 10th: the wall
  // times cross midnight while the instants stay within one day.
  EXPECT_EQ(events.at(tokyo), tokyo + "|2026-03-10T22:00:00|2026-03-10T13:00:00Z|Asia/Tokyo|"
                                      "2026-03-11T01:00:00|2026-03-10T16:00:00Z|-");
  // The 42 characters after the uid are two bars, a 19-character wall time, a 20-character instant
  // and the bar after it. Stopping there leaves open what the reader calls the zone.
  EXPECT_EQ(events.at(utc).substr(0, utc.size() + 42), utc + "|2026-03-10T08:00:00|2026-03-10T08:00:00Z|");
  EXPECT_EQ(events.at(allday), allday + "|2026-03-12|-|-|2026-03-15|-|-");
}

// Exit status 2 marks a wrong argument, apart from the 1 that a failed save gives in a later test.
TEST(AddCommand, WrongArgumentsExitTwoWithOneLineAndChangeNoFile) {
  const AddFolder f({"mobrin-default-calendar-home.ics", "work.ics"});
  const std::string long_word = std::string(70, 'x') + ".ics";
  struct Case {
    std::vector<std::string> args;
    std::string line;  // the whole error line
  };
  // Each text is compared as the start of the error line, so some rows give only its opening. The
  // cut rows keep 60 characters of the word: 60 of the 70 x's, or the 10 of "2026-13-01" and 50
  // nines. A line feed in a word is shown as \x0a, which keeps the message on one line.
  const std::vector<Case> cases = {
      {{"2026-02-30", "Meeting"}, "mobrin: --add: not a date or time: 2026-02-30 (no such date: month 2, day 30, year 2026)"},
      {{"2026-03-10", "14:00", "13:00", "Backwards"}, "mobrin: --add: the end is before the start"},
      {{"2026-03-10"}, "mobrin: --add: nothing to call the event"},
      {{}, "mobrin: --add: nothing entered: give a date, a time or a weekday, then what the event is"},
      {{"--calendar", "nosuch.ics", "2026-03-10", "X"}, "mobrin: --add: no calendar named nosuch.ics"},
      {{"--calendar", "../work.ics", "2026-03-10", "X"},
       "mobrin: --add: not a file name of the calendars folder: ../work.ics"},
      {{"--calendar", "Calendars/work.ics", "2026-03-10", "X"},
       "mobrin: --add: not a file name of the calendars folder: Calendars/work.ics"},
      {{"--calendar", "..", "2026-03-10", "X"}, "mobrin: --add: not a file name of the calendars folder: .."},
      {{"--zone", "Mars/Olympus", "2026-03-10", "10:00", "X"}, "mobrin: --add: unknown zone: Mars/Olympus"},
      {{"--repeat", "weekly", "--frequency", "2", "2026-03-10", "X"}, "mobrin: --add: unknown option --frequency"},
      {{"--repeat", "fortnightly", "2026-03-10", "X"},
       "mobrin: --add: unknown repeat fortnightly (daily, weekly, monthly or yearly)"},
      {{"--repeat", "daily", "--count", "0", "2026-03-10", "X"},
       "mobrin: --add: --count needs a number from 1 to 9999, not 0"},
      {{"--repeat", "daily", "--every", "two", "2026-03-10", "X"},
       "mobrin: --add: --every needs a number from 1 to 9999, not two"},
      {{"--repeat", "daily", "--count", "3", "--until", "2026-03-20", "2026-03-10", "X"},
       "mobrin: --add: --until and --count cannot both be given"},
      {{"--repeat", "daily", "--until", "2026-03-09", "2026-03-10", "X"},
       "mobrin: --add: --until 2026-03-09 is before the start"},
      {{"--repeat", "daily", "--until", "2026-02-30", "2026-03-10", "X"}, "mobrin: --add: --until 2026-02-30: "},
      {{"--count", "3", "2026-03-10", "X"}, "mobrin: --add: --count needs --repeat"},
      {{"--remind", "soon", "2026-03-10", "X"},
       "mobrin: --add: --remind needs a time before the start such as 15m, 1h, 2d, 1w or 0, not soon"},
      {{"--remind", "90s", "2026-03-10", "X"}, "mobrin: --add: --remind needs a time before the start"},
      {{"--remind", "5w", "2026-03-10", "X"}, "mobrin: --add: --remind needs a time before the start"},
      {{"2026-03-10", "X", "--remind"}, "mobrin: --add: --remind needs a value"},
      {{"2026-03-10", "X", "--zone"}, "mobrin: --add: --zone needs a value"},
      {{"--zone", "UTC", "--zone", "UTC", "2026-03-10", "X"}, "mobrin: --add: --zone given twice"},
      // An echoed word is cut to 60 characters and kept on one line.
      {{"--calendar", long_word, "2026-03-10", "X"}, "mobrin: --add: no calendar named " + std::string(60, 'x') + "..."},
      {{"--calendar", "a\nb.ics", "2026-03-10", "X"}, "mobrin: --add: no calendar named a\\x0ab.ics"},
      {{"2026-13-01" + std::string(80, '9'), "X"},
       "mobrin: --add: not a date or time: 2026-13-01" + std::string(50, '9') + "..."},
  };
  // Taken once and compared after each case. Backups are part of it, so even a backup made before
  // the refusal would fail the test.
  const auto before = f.files();
  for (const Case& c : cases) {
    const AgendaResult r = f.add(c.args);
    // A label for failure messages. One case has no arguments and some have just one, so both
    // places are checked before they are read.
    const std::string shown = c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    // The cut word's reason may say more after it; the line is one line.
    EXPECT_EQ(count_of(r.err, "\n"), 1u) << shown << "\n" << r.err;
    EXPECT_TRUE(r.err.starts_with(c.line)) << shown << "\n" << r.err;
    EXPECT_EQ(f.files(), before) << shown;
  }
}

TEST(AddCommand, RepeatOptionsWriteARuleTheAgendaAndAnotherReaderFollow) {
  const AddFolder f;
  const std::string cal = "mobrin-default-calendar-home.ics";
  // 09:00 in Berlin on the last date is 07:00 UTC, summer time by then.
  const std::string standup = uid_of(
      f.add({"--repeat", "weekly", "--every", "2", "--until", "2026-04-07", "2026-03-10", "09:00", "Standup"}));
  // Months without a 31st are skipped and do not use up the count, so three times from 31 January
  // means 31 January, 31 March and 31 May.
  const std::string rent = uid_of(f.add({"--repeat", "monthly", "--count", "3", "2026-01-31", "Rent"}));
  const std::string file = testsupport::slurp(f.calendar(cal));
  // 2026-03-10 is a Tuesday, hence BYDAY=TU. The --until date is itself included, so the bound is
  // that day's start time in UTC; every second week gives 10 March, 24 March and 7 April.
  EXPECT_EQ(property_of(file, standup, "RRULE"), "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;UNTIL=20260407T070000Z");
  EXPECT_EQ(property_of(file, rent, "RRULE"), "RRULE:FREQ=MONTHLY;BYMONTHDAY=31;COUNT=3");
  // The whole year is asked for, so an occurrence past the rule's end would show up in the
  // comparison.
  const std::string agenda = f.run({"2026-01-01", "2026-12-31"}, "Europe/Berlin").out;
  std::vector<std::string> shown;
  for (const std::string& line : lines_of(agenda))
    if (line.find("Standup") != std::string::npos || line.find("Rent") != std::string::npos)
      shown.push_back(line.substr(0, 10) + " " + line.substr(line.rfind('\t') + 1));
  // Compared whole and in order, so the agenda must merge the two series by date and show neither
  // a missing nor an extra occurrence.
  EXPECT_EQ(shown, (std::vector<std::string>{"2026-01-31 Rent", "2026-03-10 Standup", "2026-03-24 Standup",
                                             "2026-03-31 Rent", "2026-04-07 Standup", "2026-05-31 Rent"}))
      << agenda;
  EXPECT_EQ(problems_of(f, cal), "");
}

TEST(AddCommand, RemindOptionsWriteDisplayAlarmsAnotherReaderReads) {
  const AddFolder f;
  const std::string cal = "mobrin-default-calendar-home.ics";
  const std::string uid =
      uid_of(f.add({"--remind", "15m", "--remind", "0", "--remind", "1w", "2026-03-10", "09:00", "Standup; room 4"}));
  const fs::path script = fs::path(MOBRIN_SOURCE_DIR) / "tests" / "probe" / "alarm_probe.py";
  const int status = run_process({"/usr/bin/python3", script.string(), f.calendar(cal).string()}, "UTC", {},
                                 f.path() / "probe_out.txt", f.path() / "probe_err.txt");
  ASSERT_EQ(status, 0) << testsupport::slurp(f.path() / "probe_err.txt");
  const std::string d = "|DISPLAY|", tail = "|START|Standup; room 4|-|-";
  // The probe prints one line per alarm, in the order the options were given, with the offset from
  // the start in seconds: 15m is -900, 0 stays 0 and 1w is -604800. The semicolon in the text must
  // come back unescaped.
  EXPECT_EQ(lines_of(testsupport::slurp(f.path() / "probe_out.txt")),
            (std::vector<std::string>{uid + d + "-900" + tail, uid + d + "0" + tail, uid + d + "-604800" + tail}));
  EXPECT_EQ(problems_of(f, cal), "");
}

// The failing add comes first, so the single backup found afterwards can be put down to the
// successful one.
TEST(AddCommand, SaveBacksUpFirstAndFailsWholeWithoutItsSettings) {
  AddFolder f({"mobrin-default-calendar-home.ics", "Alpha.ics"});
  // Without maxbackups the save cannot back up: exit 1, no file changed.
  f.settings(view_settings_yaml(true) + "retainLiteralBackslashes: false\n");
  const auto before = f.files();
  const AgendaResult failed = f.add({"2026-03-10", "Unsaved"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("maxbackups"), std::string::npos) << failed.err;
  // Neither the event nor a Backups entry may be left behind by the failed save.
  EXPECT_EQ(f.files(), before);

  f.settings(add_settings());
  uid_of(f.add({"2026-03-10", "Saved"}));
  // The preferred calendar (not the first by name) gets the event, and its
  // old content is in Backups; the other calendar is untouched.
  std::vector<fs::path> backups;
  // The iterator throws when the Backups folder does not exist, which also fails the test.
  for (const auto& e : fs::directory_iterator(f.path() / "Calendars" / "Backups")) backups.push_back(e.path());
  // One save changed one calendar, so there is one backup. The ASSERT also guards the backups[0]
  // reads below.
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(std::regex_match(backups[0].filename().string(),
                               std::regex("date\\d{6}-time\\d{6}--mobrin-default-calendar-home\\.ics")))
      << backups[0];
  // The backup holds the bytes from before the add, so it was made from the old content and not
  // from the file just written.
  EXPECT_EQ(testsupport::slurp(backups[0]), CALENDAR_TEXT);
  EXPECT_EQ(testsupport::slurp(f.calendar("Alpha.ics")), CALENDAR_TEXT);
  EXPECT_NE(testsupport::slurp(f.calendar("mobrin-default-calendar-home.ics")).find("SUMMARY:Saved\r\n"),
            std::string::npos);

  // --calendar picks another file of the folder.
  uid_of(f.add({"--calendar", "Alpha.ics", "2026-03-11", "Elsewhere"}));
  const std::string agenda = f.run({"2026-03-10", "2026-03-11"}, "Europe/Berlin").out;
  // Compared whole, so this also shows that "Unsaved" never reached a calendar and that each event
  // is listed under the file it was added to.
  EXPECT_EQ(agenda,
            "2026-03-10\tall-day\tmobrin-default-calendar-home.ics\tSaved\n"
            "2026-03-11\tall-day\tAlpha.ics\tElsewhere\n");
}


// A calendar hidden in the Calendars window is still a calendar: --add
// writes to the preferred one whether it is shown or not.
TEST(AddCommand, HiddenPreferredCalendarStillGetsTheEvent) {
  AddFolder f({"Alpha.ics", "mobrin-default-calendar-home.ics"});
  f.settings(add_settings() + "calendarswindow: true\n");
  testsupport::spit(f.path() / "calendars_state", "mobrin-default-calendar-home.ics\n");
  uid_of(f.add({"2026-03-10", "Hidden but kept"}));
  // The file is read instead of the agenda, so the check does not depend on which calendars are
  // shown.
  EXPECT_NE(testsupport::slurp(f.calendar("mobrin-default-calendar-home.ics")).find("SUMMARY:Hidden but kept\r\n"),
            std::string::npos);
  // The visible calendar must not receive the event in place of the hidden one.
  EXPECT_EQ(testsupport::slurp(f.calendar("Alpha.ics")), CALENDAR_TEXT);
}

}  // namespace
}  // namespace agendatest
