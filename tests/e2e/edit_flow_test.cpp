// Create, Cut and Paste in the real program, installed by scripts/install
// into a temporary folder and driven as a person would with the mouse and
// keyboard under the test X server; then the close of the main window
// saves, and the calendar file on disk holds the moved event on its new
// day, with a backup of the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/install_script.h"
#include "support/program_run.h"
#include "support/program_windows.h"
#include "support/x11_client.h"

namespace fs = std::filesystem;
using testsupport::ProgramRun;
using testsupport::TempDir;
using testsupport::slurp;

namespace {

using testsupport::kProgramWaitMs;
using testsupport::xdotool;

const std::string SUMMARY = "Dentist [exec touch pwned] {";
// The event form dialog opens at the screen's top-left corner: its calendar
// menu button and that menu's second choice.
constexpr int CALENDAR_X = 130, CALENDAR_Y = 40, SECOND_CHOICE_Y = 62;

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

TEST(EditFlow, CreateCutPasteAndSaveMoveTheEventOnDisk) {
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
  const unsigned long main = x.wait_for_window(testsupport::kMainTitle, kProgramWaitMs);
  ASSERT_NE(main, 0u) << run.out() << run.err();
  ASSERT_TRUE(testsupport::wait_for_line(run, "Got month unhide")) << run.out();
  ASSERT_GT(x.size(main).first, 0);
  testsupport::MonthScreen month(x, main);

  // Double-click the empty part of day 10: the Create dialog.
  ASSERT_TRUE(month.double_click_day(10));
  ASSERT_TRUE(testsupport::wait_for_line(run, "Got Day LeftClick " + std::to_string(month.cell(10).index)))
      << run.out();
  const unsigned long create = testsupport::wait_for_dialog(x, testsupport::kCreateTitle);
  ASSERT_NE(create, 0u) << run.out() << run.err();
  const std::string c = std::to_string(create);

  // Choose the second calendar, replace the summary, press Create.
  ASSERT_TRUE(xdotool("mousemove --sync --window " + c + " " + std::to_string(CALENDAR_X) + " " +
                      std::to_string(CALENDAR_Y) + " click 1 sleep 0.5 mousemove --sync --window " +
                      c + " " + std::to_string(CALENDAR_X) + " " + std::to_string(SECOND_CHOICE_Y) +
                      " click 1"));
  ASSERT_TRUE(testsupport::type_summary(x, create, SUMMARY));
  ASSERT_TRUE(testsupport::press_create(x, create));
  ASSERT_TRUE(testsupport::wait_for_line(run, "Adding: " + SUMMARY)) << run.out();

  // Right-click the new entry under the day number; Cut from the popup.
  ASSERT_TRUE(month.right_click_first_entry(10));
  ASSERT_TRUE(testsupport::wait_for_line(run, "Got Event RightClick")) << run.out();
  const unsigned long actions = testsupport::wait_for_dialog(x, testsupport::kActionsTitle);
  ASSERT_NE(actions, 0u) << run.out() << run.err();
  ASSERT_TRUE(testsupport::cut_in_actions_popup(x, actions)) << run.out();

  // Right-click day 20: the Paste dialog; Create.
  ASSERT_TRUE(month.right_click_day(20));
  ASSERT_TRUE(testsupport::wait_for_line(run, "Got Day RightClick " + std::to_string(month.cell(20).index)))
      << run.out();
  const unsigned long paste = testsupport::wait_for_dialog(x, testsupport::kPasteTitle);
  ASSERT_NE(paste, 0u) << run.out() << run.err();
  ASSERT_TRUE(testsupport::press_create(x, paste));
  testsupport::wait_until_gone(x, testsupport::kPasteTitle);

  // Close the main window: Yes to saving, OK to exiting.
  x.send_delete_window(main);
  EXPECT_TRUE(x.press_key_in(testsupport::kSaveQuestionTitle, "Return", kProgramWaitMs)) << run.out();
  EXPECT_TRUE(x.press_key_in(testsupport::kExitQuestionTitle, "Return", kProgramWaitMs)) << run.out();
  ASSERT_EQ(run.wait_exit(kProgramWaitMs), 0) << run.out() << run.err();
  EXPECT_NE(run.out().find("\nbackup/save\n"), std::string::npos) << run.out();

  // The moved event is in the chosen calendar, on day 20 only.
  const std::string saved = slurp(install / "Calendars" / "work.ics");
  int on_new_day = 0;
  for (const std::string& e : events_of(saved)) {
    if (e.find("SUMMARY:Dentist [exec touch pwned] {") == std::string::npos) continue;
    EXPECT_EQ(e.find("DTSTART;VALUE=DATE:" + testsupport::this_month_date(10)), std::string::npos) << e;
    if (e.find("DTSTART;VALUE=DATE:" + testsupport::this_month_date(20)) != std::string::npos) ++on_new_day;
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
