// Create, Cut and Paste in the real program, installed by scripts/install
// into a temporary folder and driven as a person would with the mouse and
// keyboard under the test X server; then the close of the main window
// saves, and the calendar file on disk holds the moved event on its new
// day, with a backup of the file as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/install_script.h"
#include "support/program_run.h"
#include "support/x11_client.h"

namespace fs = std::filesystem;
using testsupport::ProgramRun;
using testsupport::TempDir;
using testsupport::slurp;

namespace {

constexpr int WAIT_MS = 60000;  // sanitizer builds start slowly
const char* const MAIN_TITLE = "Mobrin 3.0 - Main";
const char* const CREATE_TITLE = "Mobrin 3.0 - Create Event";
const char* const PASTE_TITLE = "Mobrin 3.0 - Paste Event";
const char* const ACTIONS_TITLE = "Mobrin 3.0 - Event Actions";
const std::string SUMMARY = "Dentist [exec touch pwned] {";

// The month window's layout with the shipped settings: the top bar and the
// weekday names above the day grid, the paging toolbar below it.
constexpr int GRID_TOP = 55;
constexpr int GRID_BOTTOM_MARGIN = 32;
// Places in the event form dialog, which opens at the screen's top-left
// corner: the calendar menu button, its second choice, the Summary entry,
// and the Create button counted from the dialog's bottom.
constexpr int CALENDAR_X = 130, CALENDAR_Y = 40, SECOND_CHOICE_Y = 62;
constexpr int SUMMARY_X = 350, SUMMARY_Y = 68;
constexpr int CREATE_X = 38, CREATE_FROM_BOTTOM = 16;

using testsupport::xdotool;

// A new window is named before it is mapped and has taken its grab: wait
// for it, then give it a moment as a person would.
unsigned long wait_for_dialog(testsupport::X11Client& x, const char* title) {
  const unsigned long w = x.wait_for_window(title, WAIT_MS);
  if (w) xdotool("sleep 1");
  return w;
}

// WIDTH and HEIGHT of a window, from xdotool.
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

// Waits until the program's console output holds `line` as a whole line.
bool wait_for_line(ProgramRun& run, const std::string& line) {
  for (int i = 0; i < WAIT_MS / 100; ++i) {
    if (("\n" + run.out()).find("\n" + line + "\n") != std::string::npos) return true;
    xdotool("sleep 0.1");
  }
  return false;
}

// The VEVENT blocks of a calendar file.
std::vector<std::string> events_of(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; (at = text.find("BEGIN:VEVENT", at)) != std::string::npos;) {
    const std::size_t end = text.find("END:VEVENT", at);
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

struct Cell {
  int index;  // the cell index the program's trace names
  int x, y;   // the cell's top-left corner in the main window
};

class EditFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::time_t now = std::time(nullptr);
    today_ = *std::localtime(&now);
    std::tm first = today_;
    first.tm_mday = 1;
    std::mktime(&first);
    first_weekday_ = first.tm_wday;
  }
  // The cell of day `day` of the month shown at start (today's).
  Cell cell(int day, int width, int height) const {
    const int index = first_weekday_ + day - 1;
    const int cw = width / 7;
    const int ch = (height - GRID_TOP - GRID_BOTTOM_MARGIN) / 6;
    return {index, (index % 7) * cw, GRID_TOP + (index / 7) * ch};
  }
  std::string date_value(int day) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", today_.tm_year + 1900, today_.tm_mon + 1, day);
    return buf;
  }
  std::tm today_{};
  int first_weekday_ = 0;
};

TEST_F(EditFlow, CreateCutPasteAndSaveMoveTheEventOnDisk) {
  TempDir tmp;
  const fs::path install = tmp.path() / "install";
  testsupport::install_test_build(install);
  const std::string calendar =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//E2E//EN\r\n"
      "BEGIN:VEVENT\r\nUID:keep-1\r\nDTSTAMP:20240101T090000\r\n"
      "DTSTART;VALUE=DATE:20240104\r\nSUMMARY:Old\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  std::ofstream(install / "Calendars" / "a.ics", std::ios::binary) << calendar;
  std::ofstream(install / "Calendars" / "work.ics", std::ios::binary) << calendar;

  ProgramRun run((install / "mobrin").string(), install, tmp.path());
  testsupport::X11Client x;
  const unsigned long main = x.wait_for_window(MAIN_TITLE, WAIT_MS);
  ASSERT_NE(main, 0u) << run.out() << run.err();
  ASSERT_TRUE(wait_for_line(run, "Got month unhide")) << run.out();
  const auto [width, height] = window_size(main);
  ASSERT_GT(width, 0);
  const std::string m = std::to_string(main);
  const int cw = width / 7;
  const int ch = (height - GRID_TOP - GRID_BOTTOM_MARGIN) / 6;

  // Double-click the empty part of day 10: the Create dialog.
  const Cell from = cell(10, width, height);
  ASSERT_TRUE(xdotool("mousemove --sync --window " + m + " " + std::to_string(from.x + cw / 2) +
                      " " + std::to_string(from.y + ch * 3 / 4) + " click --repeat 2 --delay 120 1"));
  ASSERT_TRUE(wait_for_line(run, "Got Day LeftClick " + std::to_string(from.index))) << run.out();
  const unsigned long create = wait_for_dialog(x, CREATE_TITLE);
  ASSERT_NE(create, 0u) << run.out() << run.err();
  const std::string c = std::to_string(create);

  // Choose the second calendar, replace the summary, press Create.
  ASSERT_TRUE(xdotool("mousemove --sync --window " + c + " " + std::to_string(CALENDAR_X) + " " +
                      std::to_string(CALENDAR_Y) + " click 1 sleep 0.5 mousemove --sync --window " +
                      c + " " + std::to_string(CALENDAR_X) + " " + std::to_string(SECOND_CHOICE_Y) +
                      " click 1"));
  ASSERT_TRUE(xdotool("windowfocus --sync " + c + " mousemove --sync --window " + c + " " +
                      std::to_string(SUMMARY_X) + " " +
                      std::to_string(SUMMARY_Y) + " click --repeat 3 --delay 80 1"));
  ASSERT_TRUE(xdotool("type --delay 40 '" + SUMMARY + "'"));
  const int create_y = window_size(create).second - CREATE_FROM_BOTTOM;
  ASSERT_TRUE(xdotool("mousemove --sync --window " + c + " " + std::to_string(CREATE_X) + " " +
                      std::to_string(create_y) + " click 1"));
  ASSERT_TRUE(wait_for_line(run, "Adding: " + SUMMARY)) << run.out();

  // Right-click the new entry under the day number; Cut from the popup.
  ASSERT_TRUE(xdotool("mousemove --sync --window " + m + " " + std::to_string(from.x + cw / 2) +
                      " " + std::to_string(from.y + 34) + " click 3"));
  ASSERT_TRUE(wait_for_line(run, "Got Event RightClick")) << run.out();
  const unsigned long actions = wait_for_dialog(x, ACTIONS_TITLE);
  ASSERT_NE(actions, 0u) << run.out() << run.err();
  const int popup_width = window_size(actions).first;
  // The keys go to the menu only while the program has the keyboard focus,
  // which a window manager would give to the new popup.
  const std::string a = std::to_string(actions);
  ASSERT_TRUE(xdotool("windowfocus --sync " + a + " mousemove --sync --window " + a + " " +
                      std::to_string(popup_width / 2) + " 10 click 1 sleep 0.5 key --delay 200 Down Return"));
  for (int i = 0; i < 100 && !x.find_windows(ACTIONS_TITLE).empty(); ++i) xdotool("sleep 0.1");
  ASSERT_TRUE(x.find_windows(ACTIONS_TITLE).empty()) << run.out();

  // Right-click day 20: the Paste dialog; Create.
  const Cell to = cell(20, width, height);
  ASSERT_TRUE(xdotool("mousemove --sync --window " + m + " " + std::to_string(to.x + cw / 2) + " " +
                      std::to_string(to.y + ch * 3 / 4) + " click 3"));
  ASSERT_TRUE(wait_for_line(run, "Got Day RightClick " + std::to_string(to.index))) << run.out();
  const unsigned long paste = wait_for_dialog(x, PASTE_TITLE);
  ASSERT_NE(paste, 0u) << run.out() << run.err();
  ASSERT_TRUE(xdotool("mousemove --sync --window " + std::to_string(paste) + " " +
                      std::to_string(CREATE_X) + " " +
                      std::to_string(window_size(paste).second - CREATE_FROM_BOTTOM) + " click 1"));
  for (int i = 0; i < 100 && !x.find_windows(PASTE_TITLE).empty(); ++i) xdotool("sleep 0.1");

  // Close the main window: Yes to saving, OK to exiting.
  x.send_delete_window(main);
  EXPECT_TRUE(x.press_key_in("Verify Mobrin save", "Return", WAIT_MS)) << run.out();
  EXPECT_TRUE(x.press_key_in("Verify Mobrin exit", "Return", WAIT_MS)) << run.out();
  ASSERT_EQ(run.wait_exit(WAIT_MS), 0) << run.out() << run.err();
  EXPECT_NE(run.out().find("\nbackup/save\n"), std::string::npos) << run.out();

  // The moved event is in the chosen calendar, on day 20 only.
  const std::string saved = slurp(install / "Calendars" / "work.ics");
  int on_new_day = 0;
  for (const std::string& e : events_of(saved)) {
    if (e.find("SUMMARY:Dentist [exec touch pwned] {") == std::string::npos) continue;
    EXPECT_EQ(e.find("DTSTART;VALUE=DATE:" + date_value(10)), std::string::npos) << e;
    if (e.find("DTSTART;VALUE=DATE:" + date_value(20)) != std::string::npos) ++on_new_day;
  }
  EXPECT_EQ(on_new_day, 1) << saved;
  EXPECT_NE(saved.find("UID:keep-1"), std::string::npos) << saved;
  EXPECT_EQ(slurp(install / "Calendars" / "a.ics"), calendar);  // unchanged, not rewritten
  EXPECT_FALSE(fs::exists(install / "pwned"));

  // A backup of the file as it was before the save.
  int backups = 0;
  for (const auto& entry : fs::directory_iterator(install / "Calendars" / "Backups")) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= 10 && name.ends_with("--work.ics")) {
      ++backups;
      EXPECT_EQ(slurp(entry.path()), calendar) << name;
    }
  }
  EXPECT_EQ(backups, 1);
}

}  // namespace
