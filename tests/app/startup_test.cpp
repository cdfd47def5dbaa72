// The real program, installed into a temporary folder and run under the
// test X server: start-up errors end in the popup and exit status 1; a good
// start shows the main window, keeps the marker file while running, and
// closing the main window ends with exit status 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/program_run.h"
#include "support/program_windows.h"
#include "support/x11_client.h"

namespace fs = std::filesystem;
using testsupport::ProgramRun;
using testsupport::TempDir;
using testsupport::slurp;
using testsupport::spit;

namespace {

using testsupport::kProgramWaitMs;
using testsupport::kMainTitle;
using testsupport::kExitQuestionTitle;
const char* const ERROR_TITLE = "Mobrin: Startup Error";

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The shipped settings with `key`'s line replaced by `line` (or removed).
void edit_setting(const fs::path& file, const std::string& key, const std::string& line) {
  std::istringstream in(slurp(file));
  std::string out;
  for (std::string l; std::getline(in, l);)
    if (l.rfind(key + ":", 0) == 0) {
      if (!line.empty()) out += line + "\n";
    } else {
      out += l + "\n";
    }
  spit(file, out);
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = tmp_.path() / "install";
    elsewhere_ = tmp_.path() / "elsewhere";
    fs::create_directories(elsewhere_);
    testsupport::make_install_folder(install_, MOBRIN_BINARY_PATH,
                                     fs::path(MOBRIN_SOURCE_DIR) / "data");
  }
  fs::path settings() const { return install_ / "mobrin_configs.yaml"; }
  fs::path marker() const { return install_ / ".mobrin-is-active"; }

  // Presses Return in the start-up error popup; false when none appeared.
  bool dismiss_error_popup() { return x_.press_key_in(ERROR_TITLE, "Return", kProgramWaitMs); }

  // Closes the main window and confirms the exit question (OK is its default).
  void close_and_confirm_exit(unsigned long main) {
    x_.send_delete_window(main);
    EXPECT_TRUE(x_.press_key_in(kExitQuestionTitle, "Return", kProgramWaitMs));
  }

  // Runs the program expecting the start-up error popup; returns the run.
  std::unique_ptr<ProgramRun> expect_startup_error() {
    auto run = std::make_unique<ProgramRun>((install_ / "mobrin").string(), elsewhere_, tmp_.path());
    EXPECT_TRUE(dismiss_error_popup()) << run->out() << run->err();
    EXPECT_EQ(run->wait_exit(kProgramWaitMs), 1) << run->out() << run->err();
    EXPECT_EQ(first_line(run->out()), "Welcome to Mobrin.");
    EXPECT_TRUE(x_.find_windows(kMainTitle).empty());
    EXPECT_FALSE(fs::exists(marker()));
    return run;
  }

  TempDir tmp_;
  fs::path install_, elsewhere_;
  testsupport::X11Client x_;
};

TEST_F(Startup, NoSettingsFileEndsInThePopup) {
  fs::remove(settings());
  auto run = expect_startup_error();
  EXPECT_NE(run->err().find("FileNotFoundError"), std::string::npos) << run->err();
  EXPECT_NE(run->err().find(settings().string()), std::string::npos) << run->err();
  // Nothing else started: no calendar was made.
  EXPECT_TRUE(fs::is_empty(install_ / "Calendars"));
}

TEST_F(Startup, SettingsSyntaxErrorNamesTheLine) {
  spit(settings(), "icspath: Calendars\nrootbg: [navy\nclickmode: mouse\n");
  auto run = expect_startup_error();
  EXPECT_NE(run->err().find("line 3, column"), std::string::npos) << run->err();
  EXPECT_NE(run->err().find("YAMLSyntaxError"), std::string::npos) << run->err();
  EXPECT_TRUE(fs::is_empty(install_ / "Calendars"));
}

TEST_F(Startup, MissingCalendarsFolderEndsInThePopup) {
  edit_setting(settings(), "icspath", "icspath: NoSuchFolder");
  auto run = expect_startup_error();
  EXPECT_NE(run->err().find("FileNotFoundError"), std::string::npos) << run->err();
  EXPECT_FALSE(fs::exists(install_ / "NoSuchFolder"));
}

TEST_F(Startup, GoodStartRunsUntilTheMainWindowCloses) {
  // Started from another folder: everything is still found in the install folder.
  ProgramRun run((install_ / "mobrin").string(), elsewhere_, tmp_.path());
  const unsigned long main = x_.wait_for_window(kMainTitle, kProgramWaitMs);
  ASSERT_NE(main, 0u) << run.out() << run.err();
  EXPECT_TRUE(run.running());
  EXPECT_TRUE(fs::exists(marker()));
  EXPECT_FALSE(fs::exists(elsewhere_ / ".mobrin-is-active"));
  EXPECT_TRUE(fs::exists(install_ / "Calendars" / "Mobrin-default-calendar.ics"));
  EXPECT_TRUE(fs::is_empty(elsewhere_));
  EXPECT_TRUE(x_.has_property(main, "_NET_WM_ICON"));  // icons/ found in the install folder
  const std::string out = run.out();
  EXPECT_EQ(first_line(out), "Welcome to Mobrin.");
  EXPECT_EQ(out.find("Warning:"), std::string::npos) << out;  // the shipped file sets everything
  EXPECT_EQ(out.find("[no Tk full version number]"), std::string::npos) << out;

  close_and_confirm_exit(main);
  EXPECT_EQ(run.wait_exit(kProgramWaitMs), 0) << run.out() << run.err();
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_TRUE(x_.find_windows(kMainTitle).empty());
}

// With the views of real calendars on, start-up works out the main window's
// month on another thread while the window is built: the window opens, a
// zone nobody knows is named once, and the program ends as usual.
TEST_F(Startup, ViewsOnStartWithTheFirstMonthWorkedOutBeside) {
  for (const std::string key : {"expandrepeats", "spandays", "localzones", "showtimes"})
    edit_setting(settings(), key, key + ": true");
  spit(install_ / "Calendars" / "work.ics",
       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:weekly\r\n"
       "DTSTAMP:20200101T000000Z\r\nDTSTART;TZID=Nowhere/Atlantis:20200106T090000\r\n"
       "RRULE:FREQ=WEEKLY\r\nSUMMARY:Weekly\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  ProgramRun run((install_ / "mobrin").string(), elsewhere_, tmp_.path());
  const unsigned long main = x_.wait_for_window(kMainTitle, kProgramWaitMs);
  ASSERT_NE(main, 0u) << run.out() << run.err();
  close_and_confirm_exit(main);
  EXPECT_EQ(run.wait_exit(kProgramWaitMs), 0) << run.out() << run.err();
  const std::string err = run.err();
  EXPECT_EQ(count_of(err, "Warning: work.ics: unknown time zone \"Nowhere/Atlantis\""), 1) << err;
  for (const char* fault : {"Sanitizer", "runtime error", "pure virtual"})
    EXPECT_EQ(err.find(fault), std::string::npos) << err;
}

// One unreadable calendar no longer stops the program: a popup names it
// with its line and reason; Return opens the rest, Quit ends with status 1.
// The file is never written, backed up or renamed.
TEST_F(Startup, UnreadableCalendarsAreNamedAndLeftAlone) {
  const fs::path calendars = install_ / "Calendars";
  spit(calendars / "good.ics",
             "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:g\nDTSTAMP:20240101T000000Z\n"
             "DTSTART;VALUE=DATE:20240105\nSUMMARY:Good\nEND:VEVENT\nEND:VCALENDAR\n");
  const std::string bad = "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:b\nSUMMARY:cut\n"
                          "END:VCALENDAR\n";
  spit(calendars / "bad.ics", bad);
  const char* const title = "Mobrin: Unreadable Calendars";

  {  // Quit: exit status 1, no main window, no marker left.
    ProgramRun run((install_ / "mobrin").string(), elsewhere_, tmp_.path());
    ASSERT_TRUE(x_.press_key_in(title, "Tab space", kProgramWaitMs)) << run.out() << run.err();
    EXPECT_EQ(run.wait_exit(kProgramWaitMs), 1) << run.out() << run.err();
    EXPECT_TRUE(x_.find_windows(kMainTitle).empty());
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_NE(run.out().find("skipping unreadable calendar Calendars/bad.ics"), std::string::npos) << run.out();
    EXPECT_NE(run.err().find("line 6: END:VCALENDAR does not match BEGIN:VEVENT of line 3"), std::string::npos)
        << run.err();
  }
  {  // Return takes "Open without them": the program runs on the others.
    ProgramRun run((install_ / "mobrin").string(), elsewhere_, tmp_.path());
    ASSERT_TRUE(x_.press_key_in(title, "Return", kProgramWaitMs)) << run.out() << run.err();
    const unsigned long main = x_.wait_for_window(kMainTitle, kProgramWaitMs);
    ASSERT_NE(main, 0u) << run.out() << run.err();
    EXPECT_TRUE(x_.find_windows(ERROR_TITLE).empty());
    close_and_confirm_exit(main);
    EXPECT_EQ(run.wait_exit(kProgramWaitMs), 0) << run.out() << run.err();
  }
  EXPECT_EQ(slurp(calendars / "bad.ics"), bad);
  EXPECT_FALSE(fs::exists(calendars / "Backups"));
}

TEST_F(Startup, RelativeProgramPathAndMissingIcspath) {
  edit_setting(settings(), "icspath", "");
  // argv[0] "install/mobrin" is made absolute against the starting folder.
  ProgramRun run("install/mobrin", tmp_.path(), elsewhere_);
  const unsigned long main = x_.wait_for_window(kMainTitle, kProgramWaitMs);
  ASSERT_NE(main, 0u) << run.out() << run.err();
  EXPECT_TRUE(fs::exists(marker()));
  EXPECT_TRUE(fs::exists(install_ / "Calendars" / "Mobrin-default-calendar.ics"));
  close_and_confirm_exit(main);
  EXPECT_EQ(run.wait_exit(kProgramWaitMs), 0) << run.err();
  EXPECT_EQ(count_of(run.out(),
                     "Warning: module mobrin_configs missing attribute \"icspath\"; using "
                     "default: None\n"),
            1)
      << run.out();
  EXPECT_FALSE(fs::exists(marker()));
}

// 20,000 digits once made a popup that quoted them all, taller than the
// screen, so its OK button could not be reached (50,000 crashed start-up).
TEST_F(Startup, HugeNumberSettingEndsInAPopupThatFitsTheScreen) {
  edit_setting(settings(), "eventdialogtextheight",
               "eventdialogtextheight: " + std::string(20000, '9'));
  ProgramRun run((install_ / "mobrin").string(), elsewhere_, tmp_.path());
  const unsigned long popup = x_.wait_for_window(ERROR_TITLE, kProgramWaitMs);
  ASSERT_NE(popup, 0u) << run.out() << run.err();
  const int height = x_.mapped_height(popup, kProgramWaitMs);
  std::printf("popup %d pixels high on a screen of %d\n", height, x_.screen_height());
  EXPECT_GT(height, 0);
  EXPECT_LE(height, x_.screen_height());
  EXPECT_TRUE(dismiss_error_popup());
  EXPECT_EQ(run.wait_exit(kProgramWaitMs), 1) << run.out() << run.err();
  EXPECT_NE(run.err().find("whole number out of range: 999"), std::string::npos) << run.err().substr(0, 2000);
  EXPECT_EQ(run.err().find(std::string(201, '9')), std::string::npos) << "the value is quoted whole";
}

// Nine levels of nine-fold aliases once grew memory at 250 MB/s. The file
// is refused before anything is expanded; the peak memory of the process
// while it shows the popup tells that nothing was.
TEST_F(Startup, AliasBombEndsInThePopupWithoutExpanding) {
  std::string bomb = "bomb0: &a0 [x, x, x, x, x, x, x, x, x]\n";
  for (int level = 1; level <= 9; ++level) {
    const std::string prev = "*a" + std::to_string(level - 1);
    bomb += "bomb" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
    for (int i = 0; i < 9; ++i) bomb += prev + (i < 8 ? ", " : "]\n");
  }
  std::ofstream(settings(), std::ios::app) << bomb;
  ProgramRun run((install_ / "mobrin").string(), elsewhere_, tmp_.path());
  ASSERT_NE(x_.wait_for_window(ERROR_TITLE, kProgramWaitMs), 0u) << run.out() << run.err();
  std::ifstream status("/proc/" + std::to_string(run.pid()) + "/status");
  long peak_kb = -1;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) peak_kb = std::stol(line.substr(6));
  // Well below what even one level more of expansion would take (the
  // sanitizer's own memory included).
  std::printf("peak memory while the popup shows: %ld kB\n", peak_kb);
  EXPECT_GT(peak_kb, 0);
  EXPECT_LT(peak_kb, 300 * 1024) << "peak " << peak_kb << " kB";
  EXPECT_TRUE(dismiss_error_popup());
  EXPECT_EQ(run.wait_exit(kProgramWaitMs), 1) << run.out() << run.err();
  EXPECT_NE(run.err().find("more than 1,000,000 values or 64 MB"), std::string::npos) << run.err();
}

// A FIFO named like a calendar once blocked start-up in open() for ever.
// A FIFO is no calendar: it is offered as unreadable, named with the
// reason (here Quit is chosen, which ends with status 1).
TEST_F(Startup, FifoCalendarIsOfferedAsUnreadableNamingIt) {
  ASSERT_EQ(::mkfifo((install_ / "Calendars" / "x.ics").c_str(), 0600), 0);
  ProgramRun run((install_ / "mobrin").string(), elsewhere_, tmp_.path());
  ASSERT_TRUE(x_.press_key_in("Mobrin: Unreadable Calendars", "Tab space", kProgramWaitMs)) << run.out() << run.err();
  EXPECT_EQ(run.wait_exit(kProgramWaitMs), 1) << run.out() << run.err();
  EXPECT_NE(run.err().find("Not a plain file but a FIFO: Calendars/x.ics"), std::string::npos)
      << run.err();
  EXPECT_FALSE(fs::exists(marker()));
}

// After a save killed half-way (here its files are made by hand, owned by a
// process that has ended), the next start removes the temporary files.
TEST_F(Startup, StartRemovesTheTemporaryFilesOfAKilledSave) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string pid = std::to_string(child);
  const fs::path cals = install_ / "Calendars";
  fs::create_directory(cals / "Backups");
  spit(cals / "work.ics", slurp(fs::path(MOBRIN_SOURCE_DIR) / "tests/store/fixtures/basic.ics"));
  const fs::path temp = cals / (".work.ics.tmp" + pid);
  const fs::path backup_temp = cals / "Backups" / (".date240305-time140709--work.ics.tmp" + pid);
  spit(temp, "BEGIN:VCALENDAR\nhalf");
  spit(backup_temp, "BEGIN:VCALENDAR\nhalf");
  ProgramRun run((install_ / "mobrin").string(), elsewhere_, tmp_.path());
  const unsigned long main = x_.wait_for_window(kMainTitle, kProgramWaitMs);
  ASSERT_NE(main, 0u) << run.out() << run.err();
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_FALSE(fs::exists(backup_temp));
  EXPECT_TRUE(fs::exists(cals / "work.ics"));
  EXPECT_NE(run.out().find("removing leftover temporary file Calendars/.work.ics.tmp" + pid + "\n"),
            std::string::npos)
      << run.out();
  EXPECT_NE(run.out().find("removing leftover temporary file Calendars/Backups/" +
                           backup_temp.filename().string() + "\n"),
            std::string::npos)
      << run.out();
  close_and_confirm_exit(main);
  EXPECT_EQ(run.wait_exit(kProgramWaitMs), 0) << run.err();
}

TEST_F(Startup, NoDisplayIsOneClearLine) {
  ProgramRun run((install_ / "mobrin").string(), elsewhere_, tmp_.path(), {"DISPLAY"});
  EXPECT_EQ(run.wait_exit(kProgramWaitMs), 1) << run.out() << run.err();
  EXPECT_EQ(count_of(run.err(), "mobrin: cannot open the display: "), 1) << run.err();
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(Startup, NoDisplayAndNoSettingsStillExplains) {
  fs::remove(settings());
  ProgramRun run((install_ / "mobrin").string(), elsewhere_, tmp_.path(), {"DISPLAY"});
  EXPECT_EQ(run.wait_exit(kProgramWaitMs), 1) << run.out() << run.err();
  EXPECT_NE(run.err().find("Error while loading configs file."), std::string::npos) << run.err();
  EXPECT_NE(run.err().find("mobrin: cannot open the display: "), std::string::npos) << run.err();
}

}  // namespace
