#include "support/desk.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include <unistd.h>

#include "support/files.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

constexpr int WAIT_MS = 60000;  // sanitizer builds start slowly
const std::string MAIN_TITLE = "Mobrin 3.0 - Main";
const std::string CREATE_TITLE = "Mobrin 3.0 - Create Event";
const std::string ACTIONS_TITLE = "Mobrin 3.0 - Event Actions";

// The month window's layout with the shipped settings: the top bar and the
// weekday names above the day grid, the paging toolbar below it; the first
// entry of a cell sits under the day number.
constexpr int GRID_TOP = 55;
constexpr int GRID_BOTTOM_MARGIN = 32;
constexpr int FIRST_ENTRY_Y = 34;
// The event form dialog: its Summary entry, and Create from its bottom.
constexpr int SUMMARY_X = 350, SUMMARY_Y = 68;
constexpr int CREATE_X = 38, CREATE_FROM_BOTTOM = 16;

}  // namespace

Desk::Desk(const fs::path& install, const fs::path& output_dir)
    : screen_(std::make_unique<PrivateXServer>(96)),
      x_(std::make_unique<X11Client>(screen_->display().c_str())) {
  std::time_t now = std::time(nullptr);
  std::tm first = *std::localtime(&now);
  first.tm_mday = 1;
  std::mktime(&first);
  first_weekday_ = first.tm_wday;

  run_ = std::make_unique<ProgramRun>((install / "mobrin").string(), install, output_dir,
                                      std::vector<std::string>{}, std::vector<std::string>{},
                                      std::vector<std::pair<std::string, std::string>>{
                                          {"DISPLAY", screen_->display()}});
  main_ = x_->wait_for_window(MAIN_TITLE, WAIT_MS);
  if (!main_ || !wait_for_line("Got month unhide"))
    throw std::runtime_error("the main window did not come up: " + run_->out() + run_->err());
  FILE* out = popen(("DISPLAY=" + screen_->display() + " xdotool getwindowgeometry --shell " +
                     std::to_string(main_)).c_str(), "r");
  if (!out) throw std::runtime_error("xdotool failed");
  char line[128];
  while (std::fgets(line, sizeof line, out)) {
    std::sscanf(line, "WIDTH=%d", &width_);
    std::sscanf(line, "HEIGHT=%d", &height_);
  }
  pclose(out);
  if (width_ <= 0 || height_ <= 0) throw std::runtime_error("no main window geometry");
}

Desk::~Desk() = default;

int Desk::count_lines(const std::string& line) const {
  const std::string text = "\n" + run_->out();
  int n = 0;
  for (std::size_t at = 0; (at = text.find("\n" + line + "\n", at)) != std::string::npos; ++at) ++n;
  return n;
}

bool Desk::wait_for_line(const std::string& line, int seen, int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += 100) {
    if (count_lines(line) > seen) return true;
    xdo("sleep 0.1");
  }
  return false;
}

Desk::Point Desk::cell_origin(int day) const {
  const int index = first_weekday_ + day - 1;
  const int ch = (height_ - GRID_TOP - GRID_BOTTOM_MARGIN) / 6;
  return {(index % 7) * (width_ / 7), GRID_TOP + (index / 7) * ch};
}

bool Desk::xdo(const std::string& args) const {
  // The display name is ours (":150" and up); xdotool reads the text to
  // type in the locale's encoding.
  return std::system(("DISPLAY=" + screen_->display() + " LC_ALL=C.UTF-8 xdotool " + args).c_str()) == 0;
}

unsigned long Desk::wait_for_dialog(const std::string& title) {
  // A new window is named before it is mapped and has taken its grab.
  const unsigned long w = x_->wait_for_window(title, WAIT_MS);
  if (w) xdo("sleep 1");
  return w;
}

bool Desk::create_event(int day, const std::string& summary) {
  const Point c = cell_origin(day);
  const int ch = (height_ - GRID_TOP - GRID_BOTTOM_MARGIN) / 6;
  const std::string m = std::to_string(main_);
  if (!xdo("mousemove --sync --window " + m + " " + std::to_string(c.x + width_ / 14) + " " +
           std::to_string(c.y + ch * 3 / 4) + " click --repeat 2 --delay 120 1"))
    return false;
  const unsigned long create = wait_for_dialog(CREATE_TITLE);
  if (!create) return false;
  const std::string w = std::to_string(create);
  const int adding = count_lines("Adding: " + summary);
  if (!xdo("windowfocus --sync " + w + " mousemove --sync --window " + w + " " +
           std::to_string(SUMMARY_X) + " " + std::to_string(SUMMARY_Y) +
           " click --repeat 3 --delay 80 1 type --delay 40 '" + summary + "'"))
    return false;
  FILE* out = popen(("DISPLAY=" + screen_->display() + " xdotool getwindowgeometry --shell " + w).c_str(), "r");
  int height = 0;
  char line[128];
  while (out && std::fgets(line, sizeof line, out)) std::sscanf(line, "HEIGHT=%d", &height);
  if (out) pclose(out);
  if (!xdo("mousemove --sync --window " + w + " " + std::to_string(CREATE_X) + " " +
           std::to_string(height - CREATE_FROM_BOTTOM) + " click 1"))
    return false;
  return wait_for_line("Adding: " + summary, adding);
}

bool Desk::edit_summary(int day, const std::string& summary) {
  const Point c = cell_origin(day);
  const std::string m = std::to_string(main_);
  const int returns = count_lines("Got Event Return");
  // One click puts the text cursor in the entry (a double click would open
  // the event); the old text goes key by key.
  // Separate calls: `type` takes every word after it as text to type.
  return xdo("windowfocus --sync " + m + " mousemove --sync --window " + m + " " +
             std::to_string(c.x + width_ / 14) + " " + std::to_string(c.y + FIRST_ENTRY_Y) +
             " click 1 sleep 0.3") &&
         xdo("key End") && xdo("key --repeat 60 --delay 10 BackSpace") &&
         xdo("type --delay 40 '" + summary + "'") && xdo("key Return") &&
         wait_for_line("Got Event Return", returns);
}

bool Desk::cut_event(int day) {
  const Point c = cell_origin(day);
  const std::string m = std::to_string(main_);
  if (!xdo("mousemove --sync --window " + m + " " + std::to_string(c.x + width_ / 14) + " " +
           std::to_string(c.y + FIRST_ENTRY_Y) + " click 3"))
    return false;
  const unsigned long actions = wait_for_dialog(ACTIONS_TITLE);
  if (!actions) return false;
  // The keys reach the menu only while the popup has the keyboard focus.
  const std::string a = std::to_string(actions);
  int width = 0;
  FILE* out = popen(("DISPLAY=" + screen_->display() + " xdotool getwindowgeometry --shell " + a).c_str(), "r");
  char line[128];
  while (out && std::fgets(line, sizeof line, out)) std::sscanf(line, "WIDTH=%d", &width);
  if (out) pclose(out);
  if (!xdo("windowfocus --sync " + a + " mousemove --sync --window " + a + " " +
           std::to_string(width / 2) + " 10 click 1 sleep 0.5 key --delay 200 Down Return"))
    return false;
  for (int i = 0; i < 100 && !x_->find_windows(ACTIONS_TITLE).empty(); ++i) xdo("sleep 0.1");
  return x_->find_windows(ACTIONS_TITLE).empty();
}

bool Desk::save_now() {
  const int saves = count_lines("backup/save");
  const std::string m = std::to_string(main_);
  if (!xdo("windowfocus --sync " + m + " key --clearmodifiers ctrl+s")) return false;
  const unsigned long ask = x_->wait_for_window("Verify Mobrin save", WAIT_MS);
  // The question takes keys only once it shows and has given its button the focus.
  if (!ask || x_->mapped_height(ask, WAIT_MS) <= 0) return false;
  xdo("sleep 0.5");
  if (!xdo("windowfocus --sync " + std::to_string(ask) + " key --clearmodifiers Return"))
    return false;
  return wait_for_line("backup/save", saves);
}

std::string Desk::cell_pixels(int day) {
  const Point c = cell_origin(day);
  const int ch = (height_ - GRID_TOP - GRID_BOTTOM_MARGIN) / 6;
  const fs::path file = fs::temp_directory_path() / ("mobrin-cell-" + std::to_string(getpid()) + ".rgb");
  const std::string geometry = std::to_string(width_ / 7) + "x" + std::to_string(ch) + "+" +
                               std::to_string(c.x) + "+" + std::to_string(c.y);
  const std::string cmd = "DISPLAY=" + screen_->display() + " import -window " + std::to_string(main_) +
                          " -crop " + geometry + " rgb:" + file.string();
  if (std::system(cmd.c_str()) != 0) return "";
  std::string pixels = slurp(file);
  fs::remove(file);
  return pixels;
}

}  // namespace testsupport
