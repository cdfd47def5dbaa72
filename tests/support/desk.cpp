/*
 * Drives the installed program as a user would, on a private X display, following its progress
 * through the windows that appear and the lines it prints. Actions that wait for a line count its
 * earlier occurrences first and then wait for one more, so an old line cannot pass for the new
 * one. Their steps are chained, so the first that fails ends the action with false.
 */
#include "support/desk.h"

#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

#include "support/files.h"

namespace fs = std::filesystem;

namespace testsupport {

Desk::Desk(const fs::path& install, const fs::path& output_dir)
    : screen_(std::make_unique<PrivateXServer>(96)),
      x_(std::make_unique<X11Client>(screen_->display().c_str())) {
  // DISPLAY points the program at the private server, the same one that x_ was given.
  run_ = std::make_unique<ProgramRun>((install / "mobrin").string(), install, output_dir,
                                      std::vector<std::string>{}, std::vector<std::string>{},
                                      std::vector<std::pair<std::string, std::string>>{
                                          {"DISPLAY", screen_->display()}});
  main_ = x_->wait_for_window(kMainTitle, kProgramWaitMs);
  if (!main_ || !wait_for_line("Got month unhide"))
    throw std::runtime_error("the main window did not come up: " + run_->out() + run_->err());
  month_ = std::make_unique<MonthScreen>(*x_, main_);
}

// Members go in reverse order of declaration: month_, then the program, then the X client and last
// the display, so the program is not left without its server.
Desk::~Desk() = default;

bool Desk::create_event(int day, const std::string& summary) {
  if (!month_->double_click_day(day)) return false;
  const unsigned long create = wait_for_dialog(*x_, kCreateTitle);
  if (!create) return false;
  const int adding = count_lines("Adding: " + summary);
  return type_summary(*x_, create, summary) && press_create(*x_, create) &&
         wait_for_line("Adding: " + summary, adding);
}

bool Desk::edit_summary(int day, const std::string& summary) {
  const int returns = count_lines("Got Event Return");
  // The click puts the text cursor in the entry; the old text goes key by
  // key. Separate calls: `type` takes every word after it as text to type.
  return month_->click_first_entry(day) && xdo("key End") && xdo("key --repeat 60 --delay 10 BackSpace") &&
         xdo("type --delay 40 '" + summary + "'") && xdo("key Return") &&
         wait_for_line("Got Event Return", returns);
}

bool Desk::cut_event(int day) {
  if (!month_->right_click_first_entry(day)) return false;
  const unsigned long actions = wait_for_dialog(*x_, kActionsTitle);
  return actions && cut_in_actions_popup(*x_, actions);
}

bool Desk::save_now() {
  const int saves = count_lines("backup/save");
  return xdo("windowfocus --sync " + std::to_string(main_) + " key --clearmodifiers ctrl+s") &&
         x_->press_key_in(kSaveQuestionTitle, "Return", kProgramWaitMs) && wait_for_line("backup/save", saves);
}

std::string Desk::cell_pixels(int day) {
  const MonthScreen::Cell c = month_->cell(day);
  // The process id in the name keeps test processes that run at the same time from sharing a file.
  const fs::path file = fs::temp_directory_path() / ("mobrin-cell-" + std::to_string(getpid()) + ".rgb");
  // An X geometry: a cell of 120 by 80 at (10, 200) gives 120x80+10+200.
  const std::string geometry = std::to_string(c.width) + "x" + std::to_string(c.height) + "+" +
                               std::to_string(c.x) + "+" + std::to_string(c.y);
  const std::string cmd = "DISPLAY=" + screen_->display() + " import -window " + std::to_string(main_) +
                          " -crop " + geometry + " rgb:" + file.string();
  if (std::system(cmd.c_str()) != 0) return "";
  std::string pixels = slurp(file);
  fs::remove(file);
  return pixels;
}

}  // namespace testsupport
