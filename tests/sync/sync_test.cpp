// Two computers sync one calendar through a real CalDAV server (Radicale on
// loopback) with vdirsyncer, configured exactly as the user guide says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/caldav_server.h"
#include "support/files.h"
#include "support/program_run.h"
#include "support/sync_computer.h"

namespace fs = std::filesystem;
using testsupport::CalDavServer;
using testsupport::slurp;
using testsupport::spit;
using testsupport::SyncComputer;
using testsupport::TempDir;

namespace {

const std::string USER = "alice";
const std::string PASSWORD = "correct horse battery staple";
const fs::path GUIDE = fs::path(MOBRIN_SOURCE_DIR) / "docs" / "USER_GUIDE.md";

std::string event(const std::string& uid, const std::string& start, const std::string& summary) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T090000Z\r\nDTSTART;VALUE=DATE:" + start +
         "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

std::string calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Sync test//EN\r\n" + events +
         "END:VCALENDAR\r\n";
}

class SyncTest : public ::testing::Test {
 protected:
  SyncTest()
      : server(tmp.path() / "server", USER, PASSWORD),
        a(tmp.path() / "a", GUIDE, server.calendar_url("work"), USER, PASSWORD, "Work.ics"),
        b(tmp.path() / "b", GUIDE, server.calendar_url("work"), USER, PASSWORD, "Work.ics") {}

  void SetUp() override { ASSERT_EQ(server.make_calendar("work", PASSWORD), 201) << server.log(); }

  // Syncs and expects success, showing vdirsyncer's words when it failed.
  void sync_ok(SyncComputer& c) {
    const auto r = c.sync();
    ASSERT_EQ(r.status, 0) << r.output;
  }

  TempDir tmp;
  CalDavServer server;
  SyncComputer a, b;
};

TEST_F(SyncTest, ServerRefusesAWrongPasswordAndTheFileStaysAsItWas) {
  EXPECT_EQ(server.probe(PASSWORD), 207);
  EXPECT_EQ(server.probe("wrong"), 401);

  SyncComputer intruder(tmp.path() / "c", GUIDE, server.calendar_url("work"), USER, "wrong",
                        "Work.ics");
  const std::string before = calendar(event("x@test", "20261216", "Mine"));
  spit(intruder.calendar(), before);
  const auto r = intruder.sync();
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_NE(server.log().find("Failed login attempt"), std::string::npos) << server.log();
  EXPECT_EQ(slurp(intruder.calendar()), before);
  EXPECT_TRUE(server.items("work").empty());
}

TEST_F(SyncTest, ACalendarFileReachesTheServerAndTheOtherComputer) {
  spit(a.calendar(), calendar(event("one@test", "20261216", "One") +
                              event("two@test", "20261217", "Two")));
  sync_ok(a);
  ASSERT_EQ(server.items("work").size(), 2u);
  sync_ok(b);
  const std::string got = slurp(b.calendar());
  EXPECT_NE(got.find("SUMMARY:One"), std::string::npos) << got;
  EXPECT_NE(got.find("SUMMARY:Two"), std::string::npos) << got;
}

TEST_F(SyncTest, TheSameEventChangedOnBothSidesIsReportedAndNeitherCopyIsLost) {
  spit(a.calendar(), calendar(event("one@test", "20261216", "One")));
  sync_ok(a);
  sync_ok(b);
  spit(a.calendar(), calendar(event("one@test", "20261216", "One from A")));
  spit(b.calendar(), calendar(event("one@test", "20261216", "One from B")));
  sync_ok(a);
  const auto r = b.sync();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("changed on both sides"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("one@test"), std::string::npos) << r.output;
  ASSERT_EQ(server.items("work").size(), 1u);
  EXPECT_NE(server.items("work")[0].find("SUMMARY:One from A"), std::string::npos);
  EXPECT_NE(slurp(b.calendar()).find("SUMMARY:One from B"), std::string::npos);
}

}  // namespace
