#pragma once
// Helpers for store tests: a private working folder with a Calendars
// folder, settings, a fixed clock, captured trace, recorded popups and
// injected file faults.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/value.h"
#include "store/file_io.h"
#include "store/save_reporter.h"
#include "support/files.h"
#include "support/popup_log.h"

namespace storetest {

namespace fs = std::filesystem;

std::string fixture_path(const std::string& name);  // tests/store/fixtures/<name>
using testsupport::slurp;
using testsupport::spit;
std::vector<std::string> split_lines(const std::string& text);

// 2024-03-05 14:07:09 local time, for names built from the clock.
std::time_t fixed_time(int year = 2024, int month = 3, int day = 5, int hour = 14, int minute = 7,
                       int second = 9);

using testsupport::Popup;
using RecordingReporter = testsupport::PopupLog;

// Fails the `nth` (1-based) step of kind `op` whose path contains `path_part`
// with `err`; every matching step from then on when `sticky`.
struct FaultPlan {
  mobrin::FileOp op;
  int nth = 1;
  int err = 5;  // EIO
  std::string path_part = {};
  bool sticky = false;
};
mobrin::FileFaultHook make_fault_hook(std::vector<FaultPlan> plans);

// Runs every test in a fresh folder (also the working directory) holding
// "Calendars"; the settings hold icspath "Calendars" and maxbackups 5; the
// store is started; the clock is fixed; popups are recorded.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the settings (icspath and maxbackups are added when absent)
  // and runs store_startup again.
  void settings(mobrin::Value::Mapping extra);
  // Writes a calendar file into Calendars; returns its path.
  fs::path put(const std::string& name, std::string_view text);
  fs::path put_fixture(const std::string& fixture, const std::string& as = "");
  // Runs f with standard output captured; returns the output lines.
  std::vector<std::string> traced(const std::function<void()>& f);
  // Backs up and writes the changed calendars, as the quit sequence does,
  // with its trace captured; false when the backup refused.
  bool save();

  fs::path root;
  fs::path calendars;
  RecordingReporter reporter;
};

}  // namespace storetest
