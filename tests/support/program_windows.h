#pragma once
// The installed program's windows as an end-to-end test sees them from
// outside: their titles, its console lines, and the month window and event
// form driven with the mouse and keyboard through xdotool, with the shipped
// settings. Day numbers name cells of the month shown at start (today's).
#include <string>

#include "support/program_run.h"
#include "support/x11_client.h"

namespace testsupport {

inline constexpr int kProgramWaitMs = 60000;  // sanitizer builds start slowly

inline constexpr const char* kMainTitle = "Mobrin 3.0 - Main";
inline constexpr const char* kCreateTitle = "Mobrin 3.0 - Create Event";
inline constexpr const char* kPasteTitle = "Mobrin 3.0 - Paste Event";
inline constexpr const char* kActionsTitle = "Mobrin 3.0 - Event Actions";
inline constexpr const char* kSaveQuestionTitle = "Verify Mobrin save";
inline constexpr const char* kExitQuestionTitle = "Verify Mobrin exit";

// How often `line` stands as a whole line in the program's console output
// so far.
int count_lines(const ProgramRun& run, const std::string& line);
// Waits until `line` stands there more than `seen` times.
bool wait_for_line(const ProgramRun& run, const std::string& line, int seen = 0,
                   int timeout_ms = kProgramWaitMs);

// Day `day` of the current month as yyyymmdd.
std::string this_month_date(int day);

// A new window is named before it is mapped and has taken its grab: waits
// for it, then gives it a moment as a person would. 0 when none came.
unsigned long wait_for_dialog(X11Client& x, const std::string& title);

// Waits until no window is titled `title`; false when one still is.
bool wait_until_gone(X11Client& x, const std::string& title);

// The main window's day grid with the shipped layout: the top bar and the
// weekday names above it, the paging toolbar below it.
class MonthScreen {
 public:
  struct Cell {
    int index;          // the cell index the program's trace names
    int x, y;           // top-left corner in the main window
    int width, height;
  };
  // Reads the size of `main` (the main window) once it is mapped; throws
  // std::runtime_error when it has none.
  MonthScreen(X11Client& x, unsigned long main);

  Cell cell(int day) const;
  int width() const { return width_; }
  int height() const { return height_; }
  // Double-clicks the empty lower part of `day` (the Create dialog), or
  // right-clicks it (the Paste dialog when an event was cut).
  bool double_click_day(int day);
  bool right_click_day(int day);
  // The first entry of a cell, under the day number: clicked once (the
  // text cursor goes in), or right-clicked (the Event Actions popup).
  bool click_first_entry(int day);
  bool right_click_first_entry(int day);

 private:
  bool click_at(int day, int y_in_cell, const std::string& clicks);

  X11Client& x_;
  unsigned long main_;
  int width_ = 0, height_ = 0;
  int first_weekday_ = 0;
};

// In the event form dialog `dialog`: puts the keyboard focus in the Summary
// entry, selects its text and types `summary` over it.
bool type_summary(X11Client& x, unsigned long dialog, const std::string& summary);
// Presses the dialog's Create button (the first at its bottom left).
bool press_create(X11Client& x, unsigned long dialog);
// Cut, the second choice of the Event Actions popup `popup`, by keyboard;
// true once the popup is gone.
bool cut_in_actions_popup(X11Client& x, unsigned long popup);

}  // namespace testsupport
