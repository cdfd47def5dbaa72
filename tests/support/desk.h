#pragma once
// A person at one computer: the installed program started on an X display
// of its own and used with the mouse and keyboard through xdotool. Day
// numbers name cells of the month shown at start (today's), with the
// shipped layout.
#include <filesystem>
#include <memory>
#include <string>

#include "support/program_run.h"
#include "support/program_windows.h"
#include "support/x11_client.h"
#include "support/x_server.h"

namespace testsupport {

class Desk {
 public:
  // Starts `install`/mobrin and waits until its main window is filled;
  // throws std::runtime_error when it did not come up.
  Desk(const std::filesystem::path& install, const std::filesystem::path& output_dir);
  // Ends the program (killed, as at a power cut: the tests check files that
  // saves wrote) and its display.
  ~Desk();

  ProgramRun& run() { return *run_; }
  // How often `line` stands as a whole line in the console output so far.
  int count_lines(const std::string& line) const { return testsupport::count_lines(*run_, line); }
  // Waits until `line` stands there more than `seen` times.
  bool wait_for_line(const std::string& line, int seen = 0, int timeout_ms = kProgramWaitMs) {
    return testsupport::wait_for_line(*run_, line, seen, timeout_ms);
  }

  // Double-clicks the empty part of `day`, types `summary` into the Create
  // dialog and presses Create (the first calendar offered is taken).
  bool create_event(int day, const std::string& summary);
  // Replaces the summary of the first event of `day` in place: click, select
  // all, type, Return.
  bool edit_summary(int day, const std::string& summary);
  // Cuts the first event of `day` through its Event Actions popup.
  bool cut_event(int day);
  // Control-s in the main window and Yes to saving.
  bool save_now();
  // The pixels of `day`'s cell as the window shows them now.
  std::string cell_pixels(int day);

 private:
  bool xdo(const std::string& args) const { return x_->xdotool(args); }

  std::unique_ptr<PrivateXServer> screen_;
  std::unique_ptr<X11Client> x_;
  std::unique_ptr<ProgramRun> run_;
  std::unique_ptr<MonthScreen> month_;
  unsigned long main_ = 0;
};

}  // namespace testsupport
