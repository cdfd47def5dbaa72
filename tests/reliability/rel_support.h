#pragma once
// Helpers for the reliability tests: scratch folders (in memory when the
// system has /dev/shm), calendar texts, store settings, recorded save
// popups and steps run in a forked child process.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "store/save_reporter.h"
#include "support/files.h"
#include "support/popup_log.h"

namespace rel {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it (permissions restored
// first) on destruction.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

using testsupport::slurp;
using testsupport::spit;
// Names of the entries of `folder` (empty when it does not exist).
std::vector<std::string> names_in(const fs::path& folder);

// A calendar of `events` events whose uids begin with `tag`: a time zone,
// folded non-ASCII descriptions, escapes, categories, recurrence, an alarm
// and a property the program does not know, varied by event number.
std::string calendar_text(const std::string& tag, int events);

// Settings for the store alone: icspath, maxbackups and any `extra`; the
// store is started (tables emptied, settings read).
void use_store_settings(const std::string& icspath, int maxbackups,
                        mobrin::Value::Mapping extra = {});

using testsupport::Popup;
using testsupport::PopupLog;

// How a child process ended.
struct ChildEnd {
  int exit_code = -1;  // when it exited
  int signal = 0;      // when a signal ended it
};

// Runs `body` in a forked child. Failed EXPECT/ASSERTs in the child are
// printed there and make it exit with 1; a clean run exits with 0.
// `ready_fd`, when given, receives the write end of a pipe the child may
// write a byte to (see wait_ready) and `on_ready` runs in the parent then.
ChildEnd run_in_child(const std::function<void()>& body);
ChildEnd run_in_child(const std::function<void(int ready_fd)>& body,
                      const std::function<void(int child_pid)>& on_ready);

// While it lives, standard output (the program's trace) goes to /dev/null
// and failed checks are printed on the error stream instead.
class QuietStdout {
 public:
  QuietStdout();
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
  ::testing::TestEventListener* printer_ = nullptr;
};

// The uid "nobody" has, to drop root's rights in a child so that file
// permissions really apply.
constexpr unsigned kNobody = 65534;

}  // namespace rel
