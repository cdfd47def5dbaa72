// Two computers sync one calendar through a real CalDAV server (Radicale on
// loopback) with vdirsyncer, configured exactly as the user guide says.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "ical/parse.h"
#include "ical/write.h"
#include "store/calendar_properties.h"
#include "support/caldav_server.h"
#include "support/desk.h"
#include "support/files.h"
#include "support/install_script.h"
#include "support/program_run.h"
#include "support/reference_dates.h"
#include "support/sync_computer.h"

namespace fs = std::filesystem;
using testsupport::CalDavServer;
using testsupport::slurp;
using testsupport::spit;
using testsupport::SyncComputer;
using testsupport::TempDir;

namespace {

// Starts a CalDAV server in a temporary directory and two simulated computers, a and b, which sync
// the same "work" collection to a Work.ics of their own. The plain fixture writes those files
// directly, while the derived one also opens a program window on each computer and edits through
// it. A change travels by syncing the computer that made it, which puts it on the server, and then
// the other one, so the order of the sync calls is part of each scenario. Results are read from
// a's file, b's file, the server's items and the sync's own status and output.
const std::string USER = "alice";
const std::string PASSWORD = "correct horse battery staple";
const fs::path GUIDE = fs::path(MOBRIN_SOURCE_DIR) / "docs" / "USER_GUIDE.md";

// `start` is YYYYMMDD and makes an all-day event. DTSTAMP is fixed, so equal arguments give equal
// bytes and two versions differ only in what a test changed. The summary goes in unescaped, so a
// caller must not pass commas, semicolons or line breaks as they are.
std::string event(const std::string& uid, const std::string& start, const std::string& summary) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T090000Z\r\nDTSTART;VALUE=DATE:" + start +
         "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

// Takes finished components joined together; an empty string gives a calendar without events.
std::string calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Sync test//EN\r\n" + events +
         "END:VCALENDAR\r\n";
}

class SyncTest : public ::testing::Test {
 protected:
  // Both computers get the same collection, login and file name but separate directories, so what
  // one writes can reach the other only through the server.
  SyncTest()
      : server(tmp.path() / "server", USER, PASSWORD),
        a(tmp.path() / "a", GUIDE, server.calendar_url("work"), USER, PASSWORD, "Work.ics"),
        b(tmp.path() / "b", GUIDE, server.calendar_url("work"), USER, PASSWORD, "Work.ics") {}

  // 201 is HTTP's "Created". A fatal failure here makes gtest skip the test body, so no test runs
  // without its collection.
  void SetUp() override { ASSERT_EQ(server.make_calendar("work", PASSWORD), 201) << server.log(); }

  // Syncs and expects success, showing vdirsyncer's words when it failed.
  void sync_ok(SyncComputer& c) {
    const auto r = c.sync();
    // ASSERT leaves only this helper: the test is marked as failed, but the caller's next lines
    // still run.
    ASSERT_EQ(r.status, 0) << r.output;
  }

  // The order of these members matters: C++ builds them from the top and destroys them in reverse,
  // so the directory outlives the server and the computers placed under it, and the server is
  // there when the computers ask for its URL.
  TempDir tmp;
  CalDavServer server;
  SyncComputer a, b;
};

TEST_F(SyncTest, ServerRefusesAWrongPasswordAndTheFileStaysAsItWas) {
  // 207 is WebDAV's Multi-Status, a success, and 401 is Unauthorized. Checking both shows that the
  // password makes the difference, not a server that refuses everyone.
  EXPECT_EQ(server.probe(PASSWORD), 207);
  EXPECT_EQ(server.probe("wrong"), 401);

  SyncComputer intruder(tmp.path() / "c", GUIDE, server.calendar_url("work"), USER, "wrong",
                        "Work.ics");
  const std::string before = calendar(event("x@test", "20261216", "Mine"));
  spit(intruder.calendar(), before);
  const auto r = intruder.sync();
  EXPECT_NE(r.status, 0) << r.output;
  // A non-zero status could also come from a bad configuration; the log line proves that the sync
  // got as far as the server's login.
  EXPECT_NE(server.log().find("Failed login attempt"), std::string::npos) << server.log();
  EXPECT_EQ(slurp(intruder.calendar()), before);
  EXPECT_TRUE(server.items("work").empty());
}

TEST_F(SyncTest, ACalendarFileReachesTheServerAndTheOtherComputer) {
  spit(a.calendar(), calendar(event("one@test", "20261216", "One") +
                              event("two@test", "20261217", "Two")));
  sync_ok(a);
  // CalDAV keeps events with different UIDs as separate items, so the one file with two events
  // becomes two.
  ASSERT_EQ(server.items("work").size(), 2u);
  sync_ok(b);
  const std::string got = slurp(b.calendar());
  EXPECT_NE(got.find("SUMMARY:One"), std::string::npos) << got;
  EXPECT_NE(got.find("SUMMARY:Two"), std::string::npos) << got;
}

// The colour the Calendars window gives a calendar is written as calendar
// properties, which a sync carries to the other computer.
TEST_F(SyncTest, ACalendarsColourReachesTheOtherComputer) {
  const ical::ComponentPtr tree = ical::parse_calendar(calendar(event("one@test", "20261216", "One")));
  mobrin::put_calendar_color(*tree, "#1e90aa");
  spit(a.calendar(), ical::serialize(*tree));  // as a save writes it
  sync_ok(a);
  sync_ok(b);
  const std::string got = slurp(b.calendar());
  EXPECT_NE(got.find("\r\nCOLOR:cadetblue\r\n"), std::string::npos) << got;
  // The exact value travels here, with FF for full opacity added. The CSS name in COLOR is only
  // near it: cadetblue is #5f9ea0, so reading #1e90aa back below cannot rest on the name.
  EXPECT_NE(got.find("\r\nX-APPLE-CALENDAR-COLOR:#1E90AAFF\r\n"), std::string::npos) << got;
  EXPECT_NE(got.find("SUMMARY:One"), std::string::npos) << got;
  // And B reads it as the calendar's own colour.
  EXPECT_EQ(mobrin::calendar_own_color(*ical::parse_calendar(got)), "#1e90aa");
}

TEST_F(SyncTest, TheSameEventChangedOnBothSidesIsReportedAndNeitherCopyIsLost) {
  spit(a.calendar(), calendar(event("one@test", "20261216", "One")));
  sync_ok(a);
  sync_ok(b);
  // Both files change after a common synced state and before either syncs again; that is what
  // makes it a conflict and not a plain update.
  spit(a.calendar(), calendar(event("one@test", "20261216", "One from A")));
  spit(b.calendar(), calendar(event("one@test", "20261216", "One from B")));
  // A goes first and succeeds, because the server's copy is still the one A last saw. B then meets
  // a server copy and a file that have both changed, so its sync is called directly and expected
  // to fail.
  sync_ok(a);
  const auto r = b.sync();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("changed on both sides"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("one@test"), std::string::npos) << r.output;
  ASSERT_EQ(server.items("work").size(), 1u);
  EXPECT_NE(server.items("work")[0].find("SUMMARY:One from A"), std::string::npos);
  EXPECT_NE(slurp(b.calendar()).find("SUMMARY:One from B"), std::string::npos);
}

// Two running Mobrins, one on each computer, on a calendar of five events
// in the month they show: three plain ones, a weekly one in a zone of its
// own (made elsewhere), and room for a new one.
// Series written by `mobrin --add`, as a user writes them, keep their dates
// through the server: the other computer's file gives the dates the first
// one's gives, as another reader reads both.
TEST_F(SyncTest, SeriesWrittenByMobrinReachTheOtherComputerWithTheSameDates) {
  spit(a.calendar(), calendar(""));
  testsupport::install_test_build(a.install_dir());
  // The first series runs from 16 March to 20 April 2026 and so crosses Berlin's change to summer
  // time on 29 March. The second starts on a 31st and the third on 29 February, dates that many
  // months or years lack.
  const std::vector<std::vector<std::string>> adds = {
      {"--repeat", "weekly", "--count", "6", "--zone", "Europe/Berlin", "2026-03-16", "09:00", "10:00", "Standup"},
      {"--repeat", "monthly", "--until", "2026-12-31", "--zone", "America/New_York", "2026-01-31", "18:00", "19:00",
       "Rent"},
      {"--repeat", "yearly", "--every", "2", "2028-02-29", "Leap day"},
  };
  for (const auto& args : adds) {
    // TZ fixes the program's local zone, so the result does not depend on the machine, and the New
    // York series is in a zone other than the local one.
    std::vector<std::string> argv{"env", "TZ=Europe/Berlin", (a.install_dir() / "mobrin").string(), "--add",
                                  "--calendar", "Work.ics"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = testsupport::run_command(argv, 60000);
    ASSERT_EQ(r.status, 0) << r.output;
  }
  // Read before the sync, so the dates compared later come from what the program itself wrote.
  const std::string written = slurp(a.calendar());
  sync_ok(a);
  // Each series is one item, however many dates it has.
  ASSERT_EQ(server.items("work").size(), 3u);
  sync_ok(b);
  // The yearly series has no end, so the range must supply one. Every second year from 2028 gives
  // 2028, 2030, 2032 and 2034, of which only 2028 and 2032 have a 29 February.
  const auto dates = testsupport::reference_dates(written, "2026-01-01", "2034-12-31");
  // Six Mondays, the seven months of 2026 with a 31st, and 29 February of 2028 and 2032.
  EXPECT_EQ(dates.size(), 6u + 7u + 2u) << written;
  EXPECT_EQ(testsupport::reference_dates(slurp(b.calendar()), "2026-01-01", "2034-12-31"), dates)
      << slurp(b.calendar());
}

// Adds a running window on each computer to the base fixture. The calendar is seeded and synced
// both ways before the windows open, so both start from the same events.
class TwoComputers : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    std::time_t now = std::time(nullptr);
    const std::tm today = *std::localtime(&now);
    // Six characters and the terminator, such as "202612", fit the eight bytes. day() needs this
    // prefix, so it must be set before the seed is built.
    std::snprintf(month_, sizeof month_, "%04d%02d", today.tm_year + 1900, today.tm_mon + 1);
    // Days 10, 12, 14 and 16 exist in every month. Day 20 stays free for a new event, as the
    // weekly one next falls on the 23rd.
    seed_ = calendar(event("x@sync", day(10), "Dentist") + event("y@sync", day(12), "Gym") +
                     event("z@sync", day(14), "Piano") + BERLIN + weekly_in_berlin());
    spit(a.calendar(), seed_);
    sync_ok(a);
    sync_ok(b);
    testsupport::install_test_build(a.install_dir());
    testsupport::install_test_build(b.install_dir());
    desk_a = std::make_unique<testsupport::Desk>(a.install_dir(), tmp.path() / "a");
    desk_b = std::make_unique<testsupport::Desk>(b.install_dir(), tmp.path() / "b");
  }
  void TearDown() override {
    desk_a.reset();
    desk_b.reset();
    // Whatever was sent, the server took it without a complaint.
    EXPECT_EQ(server.log().find("[WARNING]"), std::string::npos) << server.log();
    EXPECT_EQ(server.log().find("[ERROR]"), std::string::npos) << server.log();
  }

  std::string day(int d) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02d", month_, d);
    return buf;
  }
  std::string weekly_in_berlin() const {
    return "BEGIN:VEVENT\r\nUID:weekly@elsewhere\r\nDTSTAMP:20261101T080000Z\r\n"
           "DTSTART;TZID=Europe/Berlin:" + day(16) + "T190000\r\n"
           "DTEND;TZID=Europe/Berlin:" + day(16) + "T200000\r\n"
           "RRULE:FREQ=WEEKLY;COUNT=10\r\nSUMMARY:Choir\r\nEND:VEVENT\r\n";
  }
  static constexpr const char* BERLIN =
      "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\n"
      "TZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
      "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

  // Every text the server holds, one after another.
  std::string on_server() const {
    // The order of the items does not matter to the callers, which search for a text or a single
    // event's block.
    std::string all;
    for (const auto& item : server.items("work")) all += item;
    return all;
  }
  // The VEVENT block of `uid` in `text` ("" when there is none).
  static std::string block(const std::string& text, const std::string& uid) {
    // The line end in the search keeps "x@sync" from matching a longer UID that starts the same
    // way. The search then goes back to the nearest BEGIN, since UID need not be the first
    // property, and the result stops short of END:VEVENT.
    const auto at = text.find("UID:" + uid + "\r\n");
    if (at == std::string::npos) return "";
    const auto begin = text.rfind("BEGIN:VEVENT", at);
    const auto end = text.find("END:VEVENT", at);
    return text.substr(begin, end - begin);
  }

  char month_[8] = {};
  std::string seed_;
  std::unique_ptr<testsupport::Desk> desk_a, desk_b;
};

TEST_F(TwoComputers, AnEventCreatedInAReachesBsRunningWindowWithinSeconds) {
  const std::string cell_before = desk_b->cell_pixels(20);
  // Counted before the change, so that an earlier reload is not taken for the one this sync
  // causes.
  const int reloads = desk_b->count_lines("Reloaded Work.ics");
  ASSERT_TRUE(desk_a->create_event(20, "Lunch with Sam")) << desk_a->run().out();
  ASSERT_TRUE(desk_a->save_now()) << desk_a->run().out();

  // The clock starts after the save, so it covers the two syncs and the reload but not the typing.
  // The time is recorded and printed, not held to a limit.
  const auto start = std::chrono::steady_clock::now();
  sync_ok(a);
  sync_ok(b);
  ASSERT_TRUE(desk_b->wait_for_line("Reloaded Work.ics", reloads, 10000)) << desk_b->run().out();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("round_trip_ms", static_cast<int>(seconds * 1000));
  std::printf("sync round trip (sync up, sync down, reload): %.1f s\n", seconds);

  EXPECT_NE(on_server().find("SUMMARY:Lunch with Sam"), std::string::npos) << on_server();
  EXPECT_NE(slurp(b.calendar()).find("SUMMARY:Lunch with Sam"), std::string::npos);
  // The log line may come before the redraw, so the cell is polled, with up to 50 pauses of 0.1 s,
  // about five seconds.
  for (int i = 0; i < 50 && desk_b->cell_pixels(20) == cell_before; ++i) testsupport::xdotool("sleep 0.1");
  EXPECT_NE(desk_b->cell_pixels(20), cell_before) << "B's window does not show the new event";
  // The events nobody touched are byte for byte what they were in A, and in
  // B what the server made of them (it orders their properties its own way).
  for (const char* uid : {"y@sync", "z@sync"}) {
    EXPECT_EQ(block(slurp(a.calendar()), uid), block(seed_, uid)) << uid;
    EXPECT_EQ(block(slurp(b.calendar()), uid), block(on_server(), uid)) << uid;
  }
}

TEST_F(TwoComputers, DifferentEventsEditedOnBothComputersBothSurvive) {
  ASSERT_TRUE(desk_a->edit_summary(10, "Dentist at nine")) << desk_a->run().out();
  ASSERT_TRUE(desk_a->save_now()) << desk_a->run().out();
  // B edits while it still has the old state, as nothing has been synced since the start. The two
  // computers touch different events, so this must merge without a conflict.
  ASSERT_TRUE(desk_b->edit_summary(12, "Gym with Jo")) << desk_b->run().out();
  ASSERT_TRUE(desk_b->save_now()) << desk_b->run().out();
  // The weekly event in its own zone, made elsewhere, edited here.
  ASSERT_TRUE(desk_a->edit_summary(16, "Choir rehearsal")) << desk_a->run().out();
  ASSERT_TRUE(desk_a->save_now()) << desk_a->run().out();

  const int reloads = desk_a->count_lines("Reloaded Work.ics");
  // The first sync sends A's edits, the second sends B's and fetches A's, and the third brings B's
  // edit back to A. Without the third, A's file would lack "Gym with Jo".
  sync_ok(a);
  sync_ok(b);
  sync_ok(a);
  EXPECT_TRUE(desk_a->wait_for_line("Reloaded Work.ics", reloads, 10000)) << desk_a->run().out();
  for (const std::string& text : {slurp(a.calendar()), slurp(b.calendar()), on_server()}) {
    EXPECT_NE(text.find("SUMMARY:Dentist at nine"), std::string::npos) << text;
    EXPECT_NE(text.find("SUMMARY:Gym with Jo"), std::string::npos) << text;
    EXPECT_NE(text.find("SUMMARY:Choir rehearsal"), std::string::npos) << text;
    // Renaming the weekly event must leave its rule, its count and its start in Berlin time as
    // they were.
    EXPECT_NE(text.find("RRULE:FREQ=WEEKLY;COUNT=10"), std::string::npos) << text;
    EXPECT_NE(text.find("DTSTART;TZID=Europe/Berlin:" + day(16) + "T190000"), std::string::npos);
  }
  EXPECT_EQ(block(slurp(a.calendar()), "z@sync"), block(seed_, "z@sync"));
  EXPECT_EQ(block(slurp(b.calendar()), "z@sync"), block(on_server(), "z@sync"));
}

TEST_F(TwoComputers, TheSameEventEditedOnBothComputersLosesNeitherVersion) {
  ASSERT_TRUE(desk_a->edit_summary(10, "Dentist moved")) << desk_a->run().out();
  ASSERT_TRUE(desk_a->save_now()) << desk_a->run().out();
  ASSERT_TRUE(desk_b->edit_summary(10, "Dentist cancelled")) << desk_b->run().out();
  ASSERT_TRUE(desk_b->save_now()) << desk_b->run().out();

  sync_ok(a);
  const auto r = b.sync();
  EXPECT_NE(r.status, 0) << r.output;
  // The report names the event by UID; x@sync is the one on day 10 that both windows edited.
  EXPECT_NE(r.output.find("x@sync"), std::string::npos) << r.output;
  EXPECT_NE(on_server().find("SUMMARY:Dentist moved"), std::string::npos);
  EXPECT_NE(slurp(a.calendar()).find("SUMMARY:Dentist moved"), std::string::npos);
  EXPECT_NE(slurp(b.calendar()).find("SUMMARY:Dentist cancelled"), std::string::npos);
}

TEST_F(TwoComputers, AnEventDeletedInADisappearsEverywhere) {
  const int reloads = desk_b->count_lines("Reloaded Work.ics");
  ASSERT_TRUE(desk_a->cut_event(14)) << desk_a->run().out();
  ASSERT_TRUE(desk_a->save_now()) << desk_a->run().out();
  sync_ok(a);
  sync_ok(b);
  ASSERT_TRUE(desk_b->wait_for_line("Reloaded Work.ics", reloads, 10000)) << desk_b->run().out();
  for (const std::string& text : {slurp(a.calendar()), slurp(b.calendar()), on_server()}) {
    EXPECT_EQ(text.find("z@sync"), std::string::npos) << text;
    // Another event must still be there, or an emptied calendar would pass too.
    EXPECT_NE(text.find("x@sync"), std::string::npos) << text;
  }
}

}  // namespace
