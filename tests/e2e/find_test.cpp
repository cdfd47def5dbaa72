// Find in the real program, installed by scripts/install into a temporary
// folder and driven as a person would under the test X server: open Find
// from the main window with the keyboard, type a text, press Return,
// double-click the match, and see the window go to the match's date in the
// trace; then quit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/install_script.h"
#include "support/program_run.h"
#include "support/program_windows.h"
#include "support/x11_client.h"

namespace fs = std::filesystem;
using testsupport::ProgramRun;
using testsupport::TempDir;

namespace {

using testsupport::kProgramWaitMs;
using testsupport::kMainTitle;
using testsupport::kExitQuestionTitle;
const char* const INPUTS_TITLE = "Mobrin 3.0 - Find: Inputs";
const char* const MATCHES_TITLE = "Mobrin 3.0 - Find: Matches";

using testsupport::xdotool;

TEST(FindEndToEnd, TypedSearchAndAPickMoveTheMainWindow) {
  TempDir tmp;
  const fs::path install = tmp.path() / "install";
  testsupport::install_test_build(install);
  std::ofstream(install / "Calendars" / "e2e.ics", std::ios::binary)
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//E2E//EN\r\n"
         "BEGIN:VEVENT\r\nUID:e2e-1\r\nDTSTAMP:20240101T090000\r\n"
         "DTSTART;VALUE=DATE:19990704\r\nSUMMARY:Dentist in Zürich\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nUID:e2e-2\r\nDTSTAMP:20240101T090000\r\n"
         "DTSTART;VALUE=DATE:20010911\r\nSUMMARY:Garden\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n";

  ProgramRun run((install / "mobrin").string(), install, tmp.path());
  testsupport::X11Client x;
  const unsigned long main = x.wait_for_window(kMainTitle, kProgramWaitMs);
  ASSERT_NE(main, 0u) << run.out() << run.err();

  // The top bar's widgets in focus order: date entry, GoTo, Help, Find.
  const std::string w = std::to_string(main);
  ASSERT_TRUE(xdotool("windowfocus --sync " + w + " key --delay 100 Tab Tab Tab Tab space"));
  const unsigned long inputs = x.wait_for_window(INPUTS_TITLE, kProgramWaitMs);
  ASSERT_NE(inputs, 0u) << run.out() << run.err();

  // The entry has the dialog's focus; Return searches from anywhere in it.
  const std::string in = std::to_string(inputs);
  ASSERT_TRUE(xdotool("windowfocus --sync " + in + " type --delay 50 ZÜRICH"));
  ASSERT_TRUE(xdotool("windowfocus --sync " + in + " key Return"));
  const unsigned long matches = x.wait_for_window(MATCHES_TITLE, kProgramWaitMs);
  ASSERT_NE(matches, 0u) << run.out() << run.err();

  // One match: a double click anywhere in the list picks it (mouse mode).
  const std::string m = std::to_string(matches);
  ASSERT_TRUE(xdotool("mousemove --sync --window " + m + " 40 60 click --repeat 2 --delay 120 1"));

  // Quit: close the main window and confirm (nothing changed, so no save question).
  for (int i = 0; i < 100 && run.out().find("Got GoToDate:") == std::string::npos; ++i)
    xdotool("sleep 0.1");
  x.send_delete_window(main);
  EXPECT_TRUE(x.press_key_in(kExitQuestionTitle, "Return", kProgramWaitMs));
  EXPECT_EQ(run.wait_exit(kProgramWaitMs), 0) << run.out() << run.err();

  // The pick's trace: the go-to text, then the date parser taking it.
  EXPECT_NE(run.out().find("Got GoToDate: 7/4/1999\n7/4/1999\n"), std::string::npos) << run.out();
}

}  // namespace
