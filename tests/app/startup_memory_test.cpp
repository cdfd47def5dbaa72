// Memory running out at start-up ends in the start-up popup and exit
// status 1, never an abort. The sanitizer's allocator used by the
// tests never throws std::bad_alloc, so the failure is thrown where the
// calendar's bytes would be allocated, through the file layer's hook.
#include <gtest/gtest.h>
#include <tcl.h>

#include <cstdlib>
#include <fstream>
#include <new>

#include "app/startup.h"
#include "store/file_io.h"
#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

TEST(StartupMemoryDeathTest, OutOfMemoryWhileLoadingEndsInThePopupAndExitOne) {
  testsupport::TempDir tmp;
  const fs::path install = tmp.path() / "install";
  testsupport::make_install_folder(install, MOBRIN_BINARY_PATH, fs::path(MOBRIN_SOURCE_DIR) / "data");
  fs::copy_file(fs::path(MOBRIN_SOURCE_DIR) / "tests/store/fixtures/basic.ics", install / "Calendars" / "big.ics");
  const std::string argv0 = (install / "mobrin").string();
  EXPECT_EXIT(
      {
        ::unsetenv("DISPLAY");  // the popup's text then goes to the error stream
        mobrin::set_file_fault_hook([](mobrin::FileOp op, const std::string&) -> int {
          if (op == mobrin::FileOp::Read) throw std::bad_alloc();
          return 0;
        });
        std::exit(mobrin::run_program(argv0.c_str()));
      },
      ::testing::ExitedWithCode(1), "Error while loading calendar\\.(.|\n)*MemoryError\nout of memory");
  EXPECT_FALSE(fs::exists(install / ".mobrin-is-active"));
}

// With too little memory Tcl cannot start its notifier thread or find a
// font and gives up; that ended in an abort (exit status 134).
TEST(StartupMemoryDeathTest, TclGivingUpEndsWithStatusOneAndItsReason) {
  EXPECT_EXIT(
      {
        mobrin::end_tcl_failures_with_status_one();
        Tcl_Panic("Tcl_WaitForEvent: unable to start notifier thread %d", 7);
      },
      ::testing::ExitedWithCode(1), "mobrin: Tcl cannot go on: Tcl_WaitForEvent: unable to start notifier thread 7");
}

}  // namespace
