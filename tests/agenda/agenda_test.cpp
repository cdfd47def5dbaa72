// `mobrin --agenda` over small calendars, one per case, with the expected
// lines worked out by hand from RFC 5545 and the zones' rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "agenda/agenda_run.h"
#include "app/agenda.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using agendatest::AgendaFolder;
using agendatest::fixture;

struct Case {
  const char* name;
  const char* file;
  bool views_on;
  const char* tz;
  const char* from;
  const char* to;
  std::vector<std::string> lines;  // DATE TIME SUMMARY, the calendar is the file
};

std::string expected(const Case& c) {
  std::string text;
  for (const std::string& line : c.lines) {
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
    text += line.substr(0, b) + "\t" + c.file + line.substr(b) + "\n";
  }
  return text;
}

const std::vector<Case> cases = {
    {"a yearly birthday shows every year", "yearly_birthday.ics", true, "Europe/London", "2025-05-01",
     "2025-05-31", {"2025-05-04\tall-day\tAnn's birthday"}},
    {"with the views off a repeat shows only on its first date", "yearly_birthday.ics", false,
     "Europe/London", "2025-05-01", "2025-05-31", {}},
    {"count, an excluded date, a moved and a cancelled date", "daily_series.ics", true, "Europe/London",
     "2024-10-01", "2024-10-31",
     {"2024-10-07\t09:30\tStand-up", "2024-10-08\t09:30\tStand-up",
      "2024-10-10\t15:00\tStand-up (afternoon)", "2024-10-12\t09:30\tStand-up"}},
    {"views off: each event on its DTSTART date as written", "daily_series.ics", false, "Europe/London",
     "2024-10-01", "2024-10-31",
     {"2024-10-07\t09:30\tStand-up", "2024-10-10\t15:00\tStand-up (afternoon)",
      "2024-10-11\t09:30\tStand-up"}},
    {"spans: exclusive DATE end, past midnight, at midnight, none, backwards", "spans.ics", true,
     "Australia/Sydney", "2024-10-10", "2024-10-31",
     {"2024-10-11\tall-day\tTrip", "2024-10-12\tall-day\tTrip", "2024-10-20\t22:00\tLate show",
      "2024-10-21\tall-day\tLate show", "2024-10-22\t20:00\tEnds at midnight", "2024-10-24\t08:00\tNo end",
      "2024-10-25\t08:00\tEnd before start"}},
    {"zones seen from London: IANA, UTC, Windows name; floating stays", "zones.ics", true,
     "Europe/London", "2024-10-10", "2024-10-20",
     {"2024-10-11\t14:00\tFootball", "2024-10-15\t13:00\tNoon UTC", "2024-10-15\t23:00\tWindows zone name",
      "2024-10-17\t23:30\tFloating"}},
    {"zones seen from Sydney", "zones.ics", true, "Australia/Sydney", "2024-10-10", "2024-10-20",
     {"2024-10-12\t00:00\tFootball", "2024-10-15\t23:00\tNoon UTC", "2024-10-16\t09:00\tWindows zone name",
      "2024-10-17\t23:30\tFloating"}},
    {"zones off: times as written", "zones.ics", false, "Europe/London", "2024-10-10", "2024-10-20",
     {"2024-10-12\t00:00\tFootball", "2024-10-15\t12:00\tNoon UTC", "2024-10-16\t09:00\tWindows zone name",
      "2024-10-17\t23:30\tFloating"}},
    // RFC 5545 3.8.3.1: a TZID names the calendar's own VTIMEZONE, also when
    // it reads like an IANA name whose rules differ.
    {"the calendar's VTIMEZONE decides", "own_vtimezone.ics", true, "Europe/London", "2024-01-01",
     "2024-01-31", {"2024-01-10\t05:00\tOwn zone", "2024-01-10\t07:00\tOwn rules over the name"}},
    // Outside the onsets a cut-down VTIMEZONE gives, the zone of that name.
    {"a cut-down VTIMEZONE outside its onsets", "cut_down_vtimezone.ics", true, "Europe/London",
     "2016-12-01", "2024-01-31",
     {"2016-12-03\t13:00\tBefore the first onset", "2024-01-06\t13:00\tAfter the last onset"}},
    // X-WR-TIMEZONE is no part of RFC 5545: a UTC series repeats at its UTC
    // time (3.3.10) and a floating time stays as written (3.3.5).
    {"X-WR-TIMEZONE changes nothing", "x_wr_timezone.ics", true, "Europe/London", "2017-11-01",
     "2017-11-30",
     {"2017-11-06\t14:00\tUTC series", "2017-11-07\t23:00\tFloating show", "2017-11-20\t14:00\tUTC series"}},
    // The override's RECURRENCE-ID is a DATE-TIME at the midnight of a DATE
    // series' date (3.8.4.4 asks for the DTSTART's type): it still replaces
    // that date instead of doubling it.
    {"a DATE series overridden by a DATE-TIME RECURRENCE-ID", "date_series_utc_recurrence_id.ics", true,
     "Australia/Sydney", "2024-01-01", "2025-01-01",
     {"2024-01-01\tall-day\tNew Year's Day", "2025-01-01\tall-day\tNew Year"}},
    // A higher SEQUENCE replaces a version (RFC 5546); equal ones both show.
    // A RECURRENCE-ID that names no date of the series replaces nothing.
    {"versions, and an override of no date", "unmatched_overrides.ics", true, "UTC", "2024-01-01",
     "2024-01-06",
     {"2024-01-01\t10:00\tDaily", "2024-01-02\t14:00\tNewer move", "2024-01-03\t09:00\tMatches no date",
      "2024-01-03\t10:00\tDaily", "2024-01-05\t09:00\tUpdated single", "2024-01-06\t09:00\tTwin one",
      "2024-01-06\t12:00\tTwin two"}},
    {"an override the table hides behind its series still shows", "hidden_master.ics", true,
     "Europe/London", "2024-02-01", "2024-03-31",
     {"2024-02-24\tall-day\tPay the bill (moved note)", "2024-03-24\tall-day\tPay the bill"}},
    {"RDATE lists and periods; showtimes orders a day by time", "rdates_and_order.ics", true,
     "Europe/London", "2024-03-01", "2024-03-10",
     {"2024-03-01\t15:00\tClass", "2024-03-05\tall-day\tHoliday", "2024-03-05\t08:30\tBreakfast",
      "2024-03-05\t15:00\tClass", "2024-03-07\t15:00\tClass", "2024-03-09\t09:00\tClass"}},
    {"a weekly event keeps its wall time across a change of offset", "dst_weekly.ics", true,
     "Europe/London", "2024-03-01", "2024-04-30",
     {"2024-03-21\t09:00\tWeekly", "2024-03-28\t09:00\tWeekly", "2024-04-04\t09:00\tWeekly",
      "2024-04-11\t09:00\tWeekly"}},
    {"the same weekly event from Sydney, across both changes", "dst_weekly.ics", true, "Australia/Sydney",
     "2024-03-01", "2024-04-30",
     {"2024-03-21\t20:00\tWeekly", "2024-03-28\t20:00\tWeekly", "2024-04-04\t19:00\tWeekly",
      "2024-04-11\t18:00\tWeekly"}},
    // Cases where the corpus comparison found a difference; each name says
    // which reading of RFC 5545 holds.
    {"3.8.4.7 asks for a UID, yet events written without one still show, repeats included", "no_uid.ics",
     true, "Australia/Sydney", "2024-04-01", "2024-04-30",
     {"2024-04-02\t06:00\tWeekly without UID", "2024-04-09\tall-day\tNo UID",
      "2024-04-09\t05:00\tWeekly without UID", "2024-04-16\t05:00\tWeekly without UID"}},
    {"views off: events without a UID on their DTSTART dates", "no_uid.ics", false, "Australia/Sydney",
     "2024-04-01", "2024-04-30", {"2024-04-01\t19:00\tWeekly without UID", "2024-04-09\tall-day\tNo UID"}},
    {"3.8.5.1: an EXDATE of VALUE=DATE removes that date, in the series' zone, from a timed series",
     "date_exdate.ics", true, "Europe/London", "2024-06-01", "2024-06-30",
     {"2024-06-09\t04:00\tUTC series", "2024-06-10\t04:00\tUTC series", "2024-06-12\t04:00\tUTC series",
      "2024-06-18\t23:00\tSydney series", "2024-06-20\t23:00\tSydney series"}},
    {"3.3.10: UNTIL is inclusive, read in the DTSTART's zone when local, to the day's end when a DATE",
     "until_forms.ics", true, "Australia/Sydney", "2024-03-01", "2024-03-31",
     {"2024-03-02\t06:00\tLocal UNTIL", "2024-03-03\t06:00\tLocal UNTIL", "2024-03-04\t06:00\tLocal UNTIL",
      "2024-03-05\t06:00\tLocal UNTIL", "2024-03-10\t23:00\tDATE UNTIL", "2024-03-12\t23:00\tDATE UNTIL",
      "2024-03-14\t23:00\tDATE UNTIL"}},
    // 3.3.11: a TZID's value is TEXT, so Outlook's "TZID:Kuala Lumpur\, Singapore" is the zone its
    // events quote as TZID="Kuala Lumpur, Singapore".
    {"3.3.11: a VTIMEZONE named with an escaped comma is the zone a quoted TZID gives", "escaped_tzid.ics",
     true, "UTC", "2008-10-30", "2008-11-08",
     {"2008-10-31\t01:30\tScheduled reboot", "2008-11-07\t01:30\tScheduled reboot"}},
    // Yearly rules go on without end: summer time holds past libical's last year (2582).
    {"summer time of a VTIMEZONE in 2600", "far_future_vtimezone.ics", true, "UTC", "2600-07-01", "2600-07-31",
     {"2600-07-01\t10:00\tEvery July", "2600-07-15\t10:00\tSummer of 2600"}},
    {"winter time of a VTIMEZONE in 9999", "far_future_vtimezone.ics", true, "UTC", "9999-01-10", "9999-01-20",
     {"9999-01-15\t11:00\tWinter of 9999"}},
    {"summer time of a VTIMEZONE in 9999, a yearly date too", "far_future_vtimezone.ics", true, "UTC",
     "9999-06-25", "9999-07-20", {"9999-07-01\t10:00\tEvery July", "9999-07-15\t10:00\tSummer of 9999"}},
    {"3.8.4.4: RANGE=THISANDFUTURE moves, lengthens, renames or cancels every later date", "this_and_future.ics",
     true, "UTC", "2024-09-01", "2024-09-30",
     {"2024-09-01\t12:00\tOriginal", "2024-09-03\t12:00\tOriginal", "2024-09-04\t09:00\tOriginal",
      "2024-09-05\t09:00\tMoved earlier", "2024-09-07\t09:00\tMoved earlier", "2024-09-09\t17:00\tSingle move",
      "2024-09-14\t22:00\tMoved a day on", "2024-09-15\tall-day\tMoved a day on",
      "2024-09-16\t22:00\tMoved a day on", "2024-09-17\tall-day\tMoved a day on"}},
};

TEST(Agenda, PrintsWhatOccursOnEachDay) {
  for (const Case& c : cases) {
    AgendaFolder folder(c.views_on);
    folder.add(fixture(c.file));
    const auto r = folder.run({c.from, c.to}, c.tz);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, expected(c)) << c.name;
  }
}

TEST(Agenda, WithoutShowtimesADayKeepsTheWindowOrder) {
  AgendaFolder folder;
  folder.settings("icspath: Calendars\nexpandrepeats: true\nspandays: true\nlocalzones: true\n");
  folder.add(fixture("rdates_and_order.ics"));
  const auto r = folder.run({"2024-03-05", "2024-03-05"}, "Europe/London");
  // Same calendar and ordering date: the table's order, the series' date
  // (filed on 03/01) first.
  EXPECT_EQ(r.out,
            "2024-03-05\t15:00\trdates_and_order.ics\tClass\n"
            "2024-03-05\tall-day\trdates_and_order.ics\tHoliday\n"
            "2024-03-05\t08:30\trdates_and_order.ics\tBreakfast\n");
}

TEST(Agenda, CalendarsSortByNameAndSummariesShowOnOneLine) {
  AgendaFolder folder;
  const std::string event =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:u\r\nDTSTAMP:20240101T000000Z\r\n"
      "DTSTART;VALUE=DATE:20240601\r\nSUMMARY:two\\n  lines\tand tab\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  testsupport::TempDir src;
  testsupport::spit(src.path() / "b.ics", event);
  testsupport::spit(src.path() / "B.ics", event);
  folder.add(src.path() / "b.ics");
  folder.add(src.path() / "B.ics");
  const auto r = folder.run({"2024-06-01", "2024-06-01"}, "UTC");
  EXPECT_EQ(r.out,
            "2024-06-01\tall-day\tB.ics\ttwo lines and tab\n"
            "2024-06-01\tall-day\tb.ics\ttwo lines and tab\n");
}

// The calendars hidden in the Calendars window stay out of the agenda, but
// only while that window's setting is on; an empty calendar file is no error.
TEST(Agenda, HiddenCalendarsAreLeftOut) {
  AgendaFolder folder;
  testsupport::TempDir src;
  for (const char* name : {"Home", "Work"})
    testsupport::spit(src.path() / (std::string(name) + ".ics"),
                      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:u\r\n"
                      "DTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:20240601\r\nSUMMARY:" +
                          std::string(name) + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  testsupport::spit(src.path() / "Empty.ics", "");
  for (const char* name : {"Home.ics", "Work.ics", "Empty.ics"}) folder.add(src.path() / name);
  testsupport::spit(folder.path() / "calendars_state", "Work.ics\n");
  const std::string both = "2024-06-01\tall-day\tHome.ics\tHome\n2024-06-01\tall-day\tWork.ics\tWork\n";
  const std::string views = testsupport::slurp(folder.path() / "mobrin_configs.yaml");
  EXPECT_EQ(folder.run({"2024-06-01", "2024-06-01"}, "UTC").out, both) << "the setting is off";
  folder.settings(views + "calendarswindow: true\n");
  const auto r = folder.run({"2024-06-01", "2024-06-01"}, "UTC");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2024-06-01\tall-day\tHome.ics\tHome\n");
}

TEST(Agenda, EachRunOfBlanksInASummaryIsOneBlank) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"plain words", "plain words"},
      {"  \t lead and trail \r\n", " lead and trail "},
      {"a\tb\nc\vd\fe\rf", "a b c d e f"},
      {"Gr\xc3\xbc\xc3\x9f""e \n\n Z\xc3\xbcrich", "Gr\xc3\xbc\xc3\x9f""e Z\xc3\xbcrich"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(mobrin::one_line(text), want) << text;
}

TEST(Agenda, UnknownZoneIsTakenAsWrittenAndReportedOnce) {
  AgendaFolder folder;
  folder.add(fixture("unknown_tzid.ics"));
  const auto r = folder.run({"2024-10-01", "2024-10-31"}, "Australia/Sydney");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "2024-10-01\t09:00\tunknown_tzid.ics\tFirst\n"
            "2024-10-02\t09:00\tunknown_tzid.ics\tSecond\n");
  std::size_t reports = 0;
  for (std::size_t at = r.err.find("Nowhere/Special"); at != std::string::npos;
       at = r.err.find("Nowhere/Special", at + 1))
    ++reports;
  EXPECT_EQ(reports, 1u) << r.err;
  EXPECT_NE(r.err.find("unknown_tzid.ics: unknown time zone \"Nowhere/Special\""), std::string::npos) << r.err;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A VTIMEZONE whose rules would make libical's work endless, or whose
// offsets reach past a day, is not used: its name's zone is, if there is
// one; else its times are taken as written. Either way an event's day does
// not depend on the days asked, and each such zone is said once.
TEST(Agenda, UnusableVtimezonesGiveWayToTheirNamesOrToTimesAsWritten) {
  AgendaFolder folder;
  folder.add(fixture("unusable_vtimezones.ics"));
  const std::string all =
      "2024-07-10\t10:00\tunusable_vtimezones.ics\tBerlin by its name\n"
      "2024-07-10\t13:00\tunusable_vtimezones.ics\tMinutely as written\n"
      "2024-07-10\t14:00\tunusable_vtimezones.ics\tFebruary as written\n"
      "2024-07-10\t15:00\tunusable_vtimezones.ics\tFar behind as written\n";
  for (const auto& [from, to] : {std::pair{"2024-07-01", "2024-07-31"}, std::pair{"2024-07-10", "2024-07-10"}}) {
    const auto r = folder.run({from, to}, "UTC");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, all) << from << " to " << to;
    for (const char* tzid : {"\"Europe/Berlin\" has rules that cannot be used",
                             "\"Nowhere/Minutely\" has rules that cannot be used",
                             "\"Nowhere/Thirtieth of February\" has rules that cannot be used",
                             "\"Nowhere/Far behind\" has rules that cannot be used"})
      EXPECT_EQ(count_of(r.err, tzid), 1u) << tzid << "\n" << r.err;
    EXPECT_EQ(count_of(r.err, "the zone of that name is used instead"), 1u) << r.err;
    EXPECT_EQ(count_of(r.err, "its times are taken as written"), 3u) << r.err;
  }
}

// The corpus's Outlook and Exchange calendars: their VTIMEZONEs escape
// the comma of their names, their events quote it.
TEST(Agenda, OutlookZonesNamedWithACommaConvert) {
  AgendaFolder folder;
  const fs::path corpus = fs::path(MOBRIN_CORPUS_DIR) / "ical4j";
  folder.add(corpus / "tmeher.ics");
  folder.add(corpus / "2207678.ics");
  // Pacific summer time (-7) on 11 October 2004; Singapore (+8).
  const auto pacific = folder.run({"2004-10-11", "2004-10-12"}, "UTC");
  EXPECT_EQ(pacific.out, "2004-10-12\t05:30\ttmeher.ics\tNow with descriptoin\n");
  const auto singapore = folder.run({"2008-10-30", "2008-11-08"}, "UTC");
  EXPECT_EQ(singapore.out,
            "2008-10-31\t01:30\t2207678.ics\tScheduled Reboot\n"
            "2008-11-07\t01:30\t2207678.ics\tScheduled Reboot\n");
  for (const auto* r : {&pacific, &singapore}) EXPECT_EQ(r->err.find("time zone"), std::string::npos) << r->err;
}

TEST(Agenda, BadArgumentsExitTwoWithOneLine) {
  const std::vector<std::vector<std::string>> bad = {
      {}, {"2024-01-01"}, {"2024-01-01", "2024-01-02", "2024-01-03"}, {"2024-02-30", "2024-03-01"},
      {"2024-1-1", "2024-03-01"}, {"2024-03-02", "2024-03-01"}, {"tomorrow", "2024-03-01"}};
  AgendaFolder folder;
  for (const auto& args : bad) {
    const auto r = folder.run(args, "UTC");
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    ASSERT_FALSE(r.err.empty()) << shown;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << r.err;
  }
}

// An argument is echoed cut to 60 characters, whichever of the two it is.
TEST(Agenda, ALongArgumentIsEchoedCut) {
  const std::string pasted = "2024-" + std::string(130'000, '9');
  const std::string shown = pasted.substr(0, 60) + "...";
  AgendaFolder folder;
  for (const auto& args : {std::vector<std::string>{pasted, "2024-03-01"}, {"2024-03-01", pasted}}) {
    const auto r = folder.run(args, "UTC");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not a date: " + shown + ";"), std::string::npos) << r.err.substr(0, 300);
    EXPECT_LT(r.err.size(), 200u) << r.err.substr(0, 300);
  }
}

TEST(Agenda, UnloadableCalendarExitsOneWithTheStartUpErrorText) {
  AgendaFolder folder;
  folder.add(fixture("unloadable.ics"));
  const auto r = folder.run({"2024-01-01", "2024-01-31"}, "UTC");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Error while loading calendar."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("unloadable.ics"), std::string::npos) << r.err;
}

TEST(Agenda, BrokenSettingsExitOne) {
  AgendaFolder folder;
  folder.settings("icspath: [unclosed\n");
  const auto r = folder.run({"2024-01-01", "2024-01-31"}, "UTC");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Error while loading configs file."), std::string::npos) << r.err;
}

TEST(Agenda, AnOutputThatCannotBeWrittenSaysWhyAndExitsOne) {
  AgendaFolder folder;
  folder.add(fixture("year_one_daily.ics"));
  const fs::path err = folder.path() / "full_err.txt";
  // A month fails at the last flush; ten years fail while stretches are
  // still being written.
  for (const char* to : {"2024-10-31", "2034-10-31"}) {
    const int status = agendatest::run_process(
        {(folder.path() / "mobrin").string(), "--agenda", "2024-10-01", to}, "UTC", {}, "/dev/full", err);
    EXPECT_EQ(status, 1) << to;
    EXPECT_NE(testsupport::slurp(err).find("mobrin: cannot write the agenda: No space left on device\n"),
              std::string::npos)
        << to << ": " << testsupport::slurp(err);
  }
}

}  // namespace
