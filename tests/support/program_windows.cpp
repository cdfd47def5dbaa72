#include "support/program_windows.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace testsupport {
namespace {

// The month window's layout with the shipped settings: the top bar and the
// weekday names above the day grid, the paging toolbar below it; the first
// entry of a cell sits under the day number.
constexpr int GRID_TOP = 55;
constexpr int GRID_BOTTOM_MARGIN = 32;
constexpr int FIRST_ENTRY_Y = 34;
// The event form dialog, which opens at the screen's top-left corner: its
// Summary entry, and Create counted from its bottom.
constexpr int SUMMARY_X = 350, SUMMARY_Y = 68;
constexpr int CREATE_X = 38, CREATE_FROM_BOTTOM = 16;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  return *std::localtime(&now);
}

}  // namespace

int count_lines(const ProgramRun& run, const std::string& line) {
  const std::string text = "\n" + run.out();
  int n = 0;
  for (std::size_t at = 0; (at = text.find("\n" + line + "\n", at)) != std::string::npos; ++at) ++n;
  return n;
}

bool wait_for_line(const ProgramRun& run, const std::string& line, int seen, int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += 100) {
    if (count_lines(run, line) > seen) return true;
    sleep_ms(100);
  }
  return false;
}

std::string this_month_date(int day) {
  const std::tm today = local_now();
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", today.tm_year + 1900, today.tm_mon + 1, day);
  return date;
}

unsigned long wait_for_dialog(X11Client& x, const std::string& title) {
  const unsigned long w = x.wait_for_window(title, kProgramWaitMs);
  if (w) sleep_ms(1000);
  return w;
}

bool wait_until_gone(X11Client& x, const std::string& title) {
  for (int i = 0; i < 100 && !x.find_windows(title).empty(); ++i) sleep_ms(100);
  return x.find_windows(title).empty();
}

MonthScreen::MonthScreen(X11Client& x, unsigned long main) : x_(x), main_(main) {
  // Read once the window shows and has settled on its size: clicks placed
  // by a size read earlier miss the grid.
  x_.mapped_height(main_, kProgramWaitMs);
  std::tie(width_, height_) = x_.size(main_);
  if (width_ <= 0 || height_ <= 0) throw std::runtime_error("no main window geometry");
  std::tm first = local_now();
  first.tm_mday = 1;
  std::mktime(&first);
  first_weekday_ = first.tm_wday;
}

MonthScreen::Cell MonthScreen::cell(int day) const {
  const int index = first_weekday_ + day - 1;
  const int cw = width_ / 7;
  const int ch = (height_ - GRID_TOP - GRID_BOTTOM_MARGIN) / 6;
  return {index, (index % 7) * cw, GRID_TOP + (index / 7) * ch, cw, ch};
}

bool MonthScreen::click_at(int day, int y_in_cell, const std::string& clicks) {
  const Cell c = cell(day);
  return x_.xdotool("mousemove --sync --window " + std::to_string(main_) + " " +
                    std::to_string(c.x + c.width / 2) + " " + std::to_string(c.y + y_in_cell) + " " + clicks);
}

bool MonthScreen::double_click_day(int day) {
  return click_at(day, cell(day).height * 3 / 4, "click --repeat 2 --delay 120 1");
}

bool MonthScreen::right_click_day(int day) { return click_at(day, cell(day).height * 3 / 4, "click 3"); }

bool MonthScreen::click_first_entry(int day) {
  // One click only: a double click would open the event.
  return x_.xdotool("windowfocus --sync " + std::to_string(main_)) &&
         click_at(day, FIRST_ENTRY_Y, "click 1 sleep 0.3");
}

bool MonthScreen::right_click_first_entry(int day) { return click_at(day, FIRST_ENTRY_Y, "click 3"); }

bool type_summary(X11Client& x, unsigned long dialog, const std::string& summary) {
  const std::string d = std::to_string(dialog);
  // Separate calls: `type` takes every word after it as text to type.
  return x.xdotool("windowfocus --sync " + d + " mousemove --sync --window " + d + " " +
                   std::to_string(SUMMARY_X) + " " + std::to_string(SUMMARY_Y) +
                   " click --repeat 3 --delay 80 1") &&
         x.xdotool("type --delay 40 '" + summary + "'");
}

bool press_create(X11Client& x, unsigned long dialog) {
  const int height = x.size(dialog).second;
  return height > 0 && x.xdotool("mousemove --sync --window " + std::to_string(dialog) + " " +
                                 std::to_string(CREATE_X) + " " +
                                 std::to_string(height - CREATE_FROM_BOTTOM) + " click 1");
}

bool cut_in_actions_popup(X11Client& x, unsigned long popup) {
  // The keys reach the menu only while the popup has the keyboard focus,
  // which a window manager would give to it.
  const std::string a = std::to_string(popup);
  if (!x.xdotool("windowfocus --sync " + a + " mousemove --sync --window " + a + " " +
                 std::to_string(x.size(popup).first / 2) +
                 " 10 click 1 sleep 0.5 key --delay 200 Down Return"))
    return false;
  return wait_until_gone(x, kActionsTitle);
}

}  // namespace testsupport
