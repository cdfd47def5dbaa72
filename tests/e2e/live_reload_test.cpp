// The installed program follows its calendars folder while it runs: an
// outside edit is shown within seconds, a file still being written is not
// read half, and Control-s saves at once keeping both an outside change
// and an edit made in the program.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/files.h"
#include "support/install_script.h"
#include "support/program_run.h"
#include "support/x11_client.h"

namespace fs = std::filesystem;
using testsupport::ProgramRun;
using testsupport::slurp;
using testsupport::TempDir;
using testsupport::xdotool;

namespace {

constexpr int WAIT_MS = 60000;  // sanitizer builds start slowly
const char* const MAIN_TITLE = "Mobrin 3.0 - Main";
const char* const CREATE_TITLE = "Mobrin 3.0 - Create Event";
constexpr int GRID_TOP = 55;
constexpr int GRID_BOTTOM_MARGIN = 32;
constexpr int SUMMARY_X = 350, SUMMARY_Y = 68;
constexpr int CREATE_X = 38, CREATE_FROM_BOTTOM = 16;

bool wait_for_line(ProgramRun& run, const std::string& line, int timeout_ms = WAIT_MS) {
  for (int i = 0; i < timeout_ms / 50; ++i) {
    if (("\n" + run.out()).find("\n" + line + "\n") != std::string::npos) return true;
    xdotool("sleep 0.05");
  }
  return false;
}

std::pair<int, int> window_size(unsigned long window) {
  std::pair<int, int> size{0, 0};
  FILE* out = popen(("xdotool getwindowgeometry --shell " + std::to_string(window)).c_str(), "r");
  if (!out) return size;
  char line[128];
  while (std::fgets(line, sizeof line, out)) {
    std::sscanf(line, "WIDTH=%d", &size.first);
    std::sscanf(line, "HEIGHT=%d", &size.second);
  }
  pclose(out);
  return size;
}

// A calendar of this month with the given events (uid, day, summary).
std::string calendar_with(std::initializer_list<std::tuple<const char*, int, const char*>> events) {
  std::time_t now = std::time(nullptr);
  const std::tm today = *std::localtime(&now);
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Live//EN\r\n";
  for (const auto& [uid, day, summary] : events) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", today.tm_year + 1900, today.tm_mon + 1, day);
    text += std::string("BEGIN:VEVENT\r\nUID:") + uid + "\r\nDTSTAMP:20240101T090000Z\r\n" +
            "DTSTART;VALUE=DATE:" + date + "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
  }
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
    main_ = x_.wait_for_window(MAIN_TITLE, WAIT_MS);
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
  ASSERT_TRUE(wait_for_line(*run_, "Reloaded work.ics", 10000)) << run_->out() << run_->err();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));

  // An event made in the program: Create on day 10.
  const auto [width, height] = window_size(main_);
  std::time_t now = std::time(nullptr);
  std::tm first = *std::localtime(&now);
  first.tm_mday = 1;
  std::mktime(&first);
  const int index = first.tm_wday + 10 - 1;
  const int cw = width / 7, ch = (height - GRID_TOP - GRID_BOTTOM_MARGIN) / 6;
  const std::string m = std::to_string(main_);
  ASSERT_TRUE(xdotool("mousemove --sync --window " + m + " " + std::to_string((index % 7) * cw + cw / 2) +
                      " " + std::to_string(GRID_TOP + (index / 7) * ch + ch * 3 / 4) +
                      " click --repeat 2 --delay 120 1"));
  const unsigned long create = x_.wait_for_window(CREATE_TITLE, WAIT_MS);
  ASSERT_NE(create, 0u) << run_->out();
  xdotool("sleep 1");
  const std::string c = std::to_string(create);
  ASSERT_TRUE(xdotool("windowfocus --sync " + c + " mousemove --sync --window " + c + " " +
                      std::to_string(SUMMARY_X) + " " + std::to_string(SUMMARY_Y) +
                      " click --repeat 3 --delay 80 1"));
  ASSERT_TRUE(xdotool("type --delay 40 'Made here'"));
  ASSERT_TRUE(xdotool("mousemove --sync --window " + c + " " + std::to_string(CREATE_X) + " " +
                      std::to_string(window_size(create).second - CREATE_FROM_BOTTOM) + " click 1"));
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
  ASSERT_TRUE(x_.press_key_in(MAIN_TITLE, "ctrl+s", WAIT_MS));
  ASSERT_TRUE(x_.press_key_in("Verify Mobrin save", "Return", WAIT_MS)) << run_->out();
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
  ASSERT_TRUE(x_.press_key_in(MAIN_TITLE, "ctrl+s", WAIT_MS));
  ASSERT_TRUE(wait_for_line(*run_, "Nothing to save")) << run_->out();

  x_.send_delete_window(main_);
  EXPECT_TRUE(x_.press_key_in("Verify Mobrin exit", "Return", WAIT_MS)) << run_->out();
  ASSERT_EQ(run_->wait_exit(WAIT_MS), 0) << run_->out() << run_->err();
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
  ASSERT_TRUE(wait_for_line(*run_, "Reloaded new.ics", 10000)) << run_->out() << run_->err();

  fs::remove(path);
  ASSERT_TRUE(wait_for_line(*run_, "Removed new.ics", 10000)) << run_->out();
  x_.send_delete_window(main_);
  EXPECT_TRUE(x_.press_key_in("Verify Mobrin exit", "Return", WAIT_MS)) << run_->out();
  ASSERT_EQ(run_->wait_exit(WAIT_MS), 0) << run_->out() << run_->err();
  EXPECT_FALSE(fs::exists(path));  // not written back
}

}  // namespace
