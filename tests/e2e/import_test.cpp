// `mobrin FILE.ics` as a file manager runs it: the Import dialog, then the
// main window on the imported events; or, while a main window of the same
// install runs, the import alone, which that window shows by its live
// reload.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/caldav_server.h"
#include "support/files.h"
#include "support/install_script.h"
#include "support/program_run.h"
#include "support/program_windows.h"
#include "support/x11_client.h"

namespace fs = std::filesystem;
using testsupport::kMainTitle;
using testsupport::kProgramWaitMs;
using testsupport::ProgramRun;
using testsupport::slurp;
using testsupport::TempDir;
using testsupport::wait_for_line;

namespace {

const char* const IMPORT_TITLE = "Mobrin: Import";

// The day counts within the current month, so the event lies in a month the test need not navigate
// to. The summary goes in unescaped: pass plain text without commas, semicolons or line breaks.
std::string calendar_with(const std::string& uid, int day, const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Import//EN\r\nMETHOD:REQUEST\r\n"
         "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240101T090000Z\r\nDTSTART;VALUE=DATE:" +
         testsupport::this_month_date(day) + "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Each test gets its own install, runtime folder and invitation. Runs started within one test
// share the runtime folder, which is how a second run can find the first one's lock.
class ImportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = tmp_.path() / "install";
    testsupport::install_test_build(install_);
    // The UID differs from the invitation's, so importing adds an event instead of updating this
    // one: hence "1 added, 0 updated, 0 already there".
    std::ofstream(install_ / "Calendars" / "work.ics", std::ios::binary) << calendar_with("held-1", 3, "Held");
    runtime_ = tmp_.path() / "runtime";
    fs::create_directories(runtime_);
    // The XDG base directory rules want the runtime folder open to its owner alone.
    fs::permissions(runtime_, fs::perms::owner_all);
    invite_ = tmp_.path() / "invite.ics";
    std::ofstream(invite_, std::ios::binary) << calendar_with("invited-1", 12, "Invited");
  }
  // Give runs that overlap different names in logs: each then writes its output to its own folder,
  // and a line awaited from one cannot come from the other.
  std::unique_ptr<ProgramRun> start(const std::vector<std::string>& args, const char* logs) {
    const fs::path out = tmp_.path() / logs;
    fs::create_directories(out);
    return std::make_unique<ProgramRun>((install_ / "mobrin").string(), install_, out,
                                        std::vector<std::string>{}, args,
                                        std::vector<std::pair<std::string, std::string>>{
                                            {"XDG_RUNTIME_DIR", runtime_.string()}});
  }
  // Import in the dialog with Return, then close it with Return.
  void import_with_keys(const ProgramRun& run) {
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    ASSERT_NE(testsupport::wait_for_dialog(x_, IMPORT_TITLE), 0u) << run.out() << run.err();
    ASSERT_TRUE(x_.press_key_in(IMPORT_TITLE, "Return", kProgramWaitMs));
    // The result must be out before the second Return, which could otherwise reach the dialog
    // while it is still importing.
    ASSERT_TRUE(wait_for_line(run, "Imported into work.ics: 1 added, 0 updated, 0 already there")) << run.out();
    ASSERT_TRUE(x_.press_key_in(IMPORT_TITLE, "Return", kProgramWaitMs));
  }
  // Only the exit question is answered. An import is already on disk, so closing has nothing left
  // to save.
  void close_main(ProgramRun& run, unsigned long main) {
    x_.send_delete_window(main);
    EXPECT_TRUE(x_.press_key_in(testsupport::kExitQuestionTitle, "Return", kProgramWaitMs)) << run.out();
    EXPECT_EQ(run.wait_exit(kProgramWaitMs), 0) << run.out() << run.err();
  }

  // The folder is declared first and so removed last. The runs are locals of the test body and end
  // before either member is destroyed.
  TempDir tmp_;
  fs::path install_, runtime_, invite_;
  testsupport::X11Client x_;
};

TEST_F(ImportRun, WithAWindowRunningTheImportEndsAndTheWindowReloads) {
  auto first = start({}, "first");
  const unsigned long main = x_.wait_for_window(kMainTitle, kProgramWaitMs);
  ASSERT_NE(main, 0u) << first->out() << first->err();
  ASSERT_TRUE(wait_for_line(*first, "Got month unhide")) << first->out();
  // The lock's full name is not fixed here, so any file starting with "mobrin-" counts if it holds
  // the first run's process id and a newline. Without this lock the second run would not meet the
  // case under test.
  bool locked = false;
  for (const auto& entry : fs::directory_iterator(runtime_))
    locked = locked || (entry.path().filename().string().starts_with("mobrin-") &&
                        slurp(entry.path()) == std::to_string(first->pid()) + "\n");
  ASSERT_TRUE(locked) << "the main window holds the lock";

  auto second = start({invite_.string()}, "second");
  ASSERT_NO_FATAL_FAILURE(import_with_keys(*second));
  // The second run ends by itself after its dialog, with no main window to close.
  ASSERT_EQ(second->wait_exit(kProgramWaitMs), 0) << second->out() << second->err();
  EXPECT_NE(second->out().find("already open"), std::string::npos) << second->out();
  // Checked after the second run has ended, since its exit must not remove a marker that belongs
  // to the first.
  EXPECT_TRUE(fs::exists(install_ / ".mobrin-is-active")) << "the running window's marker stays";
  EXPECT_NE(slurp(install_ / "Calendars" / "work.ics").find("SUMMARY:Invited"), std::string::npos);
  // The first window reads the calendar again, as for any outside change.
  ASSERT_TRUE(wait_for_line(*first, "Reloaded work.ics", 0, 10000)) << first->out() << first->err();
  close_main(*first, main);
}

TEST_F(ImportRun, AloneTheImportOpensTheMainWindow) {
  auto run = start({invite_.string()}, "alone");
  ASSERT_NO_FATAL_FAILURE(import_with_keys(*run));
  // The same process goes on from the dialog to the main window, so no second start is needed.
  const unsigned long main = x_.wait_for_window(kMainTitle, kProgramWaitMs);
  ASSERT_NE(main, 0u) << run->out() << run->err();
  // Read before the window closes, so it was the import that wrote the event, not a save on exit.
  EXPECT_NE(slurp(install_ / "Calendars" / "work.ics").find("SUMMARY:Invited"), std::string::npos);
  close_main(*run, main);
}

// The menu entry offers Mobrin for calendar files: it validates, passes
// the files as separate words, and the MIME cache names it.
TEST_F(ImportRun, TheMenuEntryTakesCalendarFiles) {
  // The entry lies beside the install folder, not inside it.
  const fs::path apps = tmp_.path() / "share" / "applications";
  const fs::path entry = apps / "mobrin.desktop";
  ASSERT_TRUE(fs::is_regular_file(entry));
  const testsupport::CommandResult check = testsupport::run_command({"desktop-file-validate", entry.string()}, 30000);
  EXPECT_EQ(check.status, 0) << check.output;
  // The validator can print warnings and still exit with 0, so the output must be empty too.
  EXPECT_EQ(check.output, "");
  const std::string text = slurp(entry);
  EXPECT_NE(text.find("\nMimeType=text/calendar;\n"), std::string::npos) << text;
  // The program's path is quoted so that a space in it does not split the command. %F stays
  // outside the quotes, as a field code inside them would not be expanded reliably.
  EXPECT_NE(text.find("\nExec=\"" + (install_ / "mobrin").string() + "\" %F\n"), std::string::npos) << text;
  // The cache is written by this tool, so a system without it skips the check.
  if (fs::exists("/usr/bin/update-desktop-database")) {
    const std::string cache = slurp(apps / "mimeinfo.cache");
    EXPECT_NE(cache.find("text/calendar=mobrin.desktop;"), std::string::npos) << cache;
  }
}

}  // namespace
