// The installed program follows its calendars folder while it runs: an
// outside edit is shown within seconds, a file still being written is not
// read half, and Control-s saves at once keeping both an outside change
// and an edit made in the program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "support/files.h"
#include "support/install_script.h"
#include "support/program_run.h"
#include "support/program_windows.h"
#include "support/x11_client.h"

namespace fs = std::filesystem;
using testsupport::ProgramRun;
using testsupport::slurp;
using testsupport::TempDir;
using testsupport::xdotool;

namespace {

using testsupport::kMainTitle;
using testsupport::kProgramWaitMs;
using testsupport::wait_for_line;

// A calendar of this month with the given events (uid, day, summary).
std::string calendar_with(std::initializer_list<std::tuple<const char*, int, const char*>> events) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Live//EN\r\n";
  for (const auto& [uid, day, summary] : events)
    text += std::string("BEGIN:VEVENT\r\nUID:") + uid + "\r\nDTSTAMP:20240101T090000Z\r\n" +
            "DTSTART;VALUE=DATE:" + testsupport::this_month_date(day) + "\r\nSUMMARY:" + summary +
            "\r\nEND:VEVENT\r\n";
  return text + "END:VCALENDAR\r\n";
}

// As a sync tool writes: a new file renamed over the old one.
void replace_file(const fs::path& path, const std::string& text) {
  const fs::path tmp = path.parent_path() / ".sync-tmp";
  std::ofstream(tmp, std::ios::binary) << text;
  fs::rename(tmp, path);
}

class LiveReload : public ::testing::Test {
 protected:
  void start(const std::string& work) {
    install_ = tmp_.path() / "install";
    testsupport::install_test_build(install_);
    std::ofstream(install_ / "Calendars" / "work.ics", std::ios::binary) << work;
    run_ = std::make_unique<ProgramRun>((install_ / "mobrin").string(), install_, tmp_.path());
    main_ = x_.wait_for_window(kMainTitle, kProgramWaitMs);
    ASSERT_NE(main_, 0u) << run_->out() << run_->err();
    ASSERT_TRUE(wait_for_line(*run_, "Got month unhide")) << run_->out();
  }
  fs::path calendar(const char* name) const { return install_ / "Calendars" / name; }

  TempDir tmp_;
  fs::path install_;
  std::unique_ptr<ProgramRun> run_;
  testsupport::X11Client x_;
  unsigned long main_ = 0;
};

TEST_F(LiveReload, OutsideEditIsReloadedAndControlSSavesItWithAnEditMadeHere) {
  ASSERT_NO_FATAL_FAILURE(start(calendar_with({{"keep-1", 3, "Old"}})));

  // Another program changes the file: reloaded within 3 s.
  const auto t0 = std::chrono::steady_clock::now();
  replace_file(calendar("work.ics"), calendar_with({{"keep-1", 3, "Changed elsewhere"}}));
  ASSERT_TRUE(wait_for_line(*run_, "Reloaded work.ics", 0, 10000)) << run_->out() << run_->err();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));

  // An event made in the program: Create on day 10.
  testsupport::MonthScreen month(x_, main_);
  ASSERT_TRUE(month.double_click_day(10));
  const unsigned long create = testsupport::wait_for_dialog(x_, testsupport::kCreateTitle);
  ASSERT_NE(create, 0u) << run_->out();
  ASSERT_TRUE(testsupport::type_summary(x_, create, "Made here"));
  ASSERT_TRUE(testsupport::press_create(x_, create));
  ASSERT_TRUE(wait_for_line(*run_, "Adding: Made here")) << run_->out();

  // Another outside change while the program has an unsaved edit: not
  // reloaded, merged by the save.
  const std::string outside =
      calendar_with({{"keep-1", 3, "Changed elsewhere"}, {"phone-1", 5, "Added elsewhere"}});
  replace_file(calendar("work.ics"), outside);
  xdotool("sleep 2.5");
  EXPECT_EQ(run_->out().find("Reloaded work.ics", run_->out().find("Adding: Made here")),
            std::string::npos) << run_->out();

  // Control-s: the save question, Yes; the program keeps running.
  ASSERT_TRUE(x_.press_key_in(kMainTitle, "ctrl+s", kProgramWaitMs));
  ASSERT_TRUE(x_.press_key_in(testsupport::kSaveQuestionTitle, "Return", kProgramWaitMs)) << run_->out();
  ASSERT_TRUE(wait_for_line(*run_, "backup/save")) << run_->out();
  xdotool("sleep 1");
  EXPECT_TRUE(run_->running());
  const std::string saved = slurp(calendar("work.ics"));
  for (const char* summary : {"SUMMARY:Changed elsewhere", "SUMMARY:Added elsewhere", "SUMMARY:Made here"})
    EXPECT_NE(saved.find(summary), std::string::npos) << summary << "\n" << saved;
  // The backup holds the file as it was on disk before the write.
  int backups = 0;
  for (const auto& entry : fs::directory_iterator(install_ / "Calendars" / "Backups"))
    if (entry.path().filename().string().ends_with("--work.ics")) {
      ++backups;
      EXPECT_EQ(slurp(entry.path()), outside);
    }
  EXPECT_EQ(backups, 1);

  // The save's own write is not taken for an outside change; with nothing
  // unsaved a second Control-s asks nothing.
  xdotool("sleep 2.5");
  EXPECT_EQ(run_->out().find("Reloaded work.ics", run_->out().find("backup/save")), std::string::npos)
      << run_->out();
  ASSERT_TRUE(x_.press_key_in(kMainTitle, "ctrl+s", kProgramWaitMs));
  ASSERT_TRUE(wait_for_line(*run_, "Nothing to save")) << run_->out();

  x_.send_delete_window(main_);
  EXPECT_TRUE(x_.press_key_in(testsupport::kExitQuestionTitle, "Return", kProgramWaitMs)) << run_->out();
  ASSERT_EQ(run_->wait_exit(kProgramWaitMs), 0) << run_->out() << run_->err();
}

TEST_F(LiveReload, NewFileIsNotReadHalfWrittenAndARemovedOneGoes) {
  ASSERT_NO_FATAL_FAILURE(start(calendar_with({{"keep-1", 3, "Old"}})));
  const std::string whole = calendar_with({{"new-1", 4, "In the new file"}, {"new-2", 6, "Second"}});
  const fs::path path = calendar("new.ics");
  {
    // Half of it, left open as a slow writer would.
    std::ofstream out(path, std::ios::binary);
    out << whole.substr(0, whole.size() / 2) << std::flush;
    xdotool("sleep 4");
    EXPECT_EQ(run_->out().find("Reloaded new.ics"), std::string::npos) << run_->out();
    out << whole.substr(whole.size() / 2) << std::flush;
  }
  ASSERT_TRUE(wait_for_line(*run_, "Reloaded new.ics", 0, 10000)) << run_->out() << run_->err();

  fs::remove(path);
  ASSERT_TRUE(wait_for_line(*run_, "Removed new.ics", 0, 10000)) << run_->out();
  x_.send_delete_window(main_);
  EXPECT_TRUE(x_.press_key_in(testsupport::kExitQuestionTitle, "Return", kProgramWaitMs)) << run_->out();
  ASSERT_EQ(run_->wait_exit(kProgramWaitMs), 0) << run_->out() << run_->err();
  EXPECT_FALSE(fs::exists(path));  // not written back
}

}  // namespace
