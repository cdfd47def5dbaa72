#pragma once
// The Calendars window: one row per calendar (colour swatch, shown name,
// number of events, Show check box, Colour... and Rename... buttons) and a
// toolbar with New... and Close. A click on a row's swatch, name or count
// selects that row (for Export...). One at a time, owned by its toplevel; its
// list follows every change of the store.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/dialog.h"
#include "gui/tk/variable.h"

namespace mobrin {

inline constexpr const char* CALENDARS_WINDOW_TITLE = "Mobrin: Calendars";

class CalendarsWindow : public Dialog {
 public:
  // Opens the window, or raises the one already open. Throws tk::TclError
  // when Tk cannot build it.
  static std::shared_ptr<CalendarsWindow> open();
  // The open window, if any.
  static std::shared_ptr<CalendarsWindow> current();
  ~CalendarsWindow() override;

  // The actions of the window, also for tests. Each reports a failure in a
  // message box over the window and changes nothing.
  void onNew();
  void onColour(const std::string& key);
  void onRename(const std::string& key);
  void onShow(const std::string& key, bool shown);

  // The calendar of the selected row, if any.
  std::optional<std::string> selected() const;
  // Selects the row of calendar `key` ("" selects none).
  void select(const std::string& key);

  // The row widgets of calendar `key`, "" when it has no row.
  std::string row_widget(const std::string& key, const std::string& part) const;
  // Builds the rows again now from the tables.
  void fill_rows();
  // Builds them again once Tk is idle and no row action is under way.
  void schedule_fill();

 private:
  CalendarsWindow();
  void make_toolbar();
  void make_row(int row, const std::string& key);
  void show_selection();
  void report(const std::string& what, const std::string& why);
  // Runs a row action, keeping the rows (and their commands) while it runs.
  void run_row_action(const std::function<void()>& action);

  std::weak_ptr<CalendarsWindow> self_;
  std::string rows_frame_;
  std::string grid_;  // the rows' grid, made anew by each fill
  std::vector<std::string> keys_;                       // in row order
  std::string selected_;                                // a calendar file name, or ""
  std::vector<std::unique_ptr<tk::Variable>> shown_;    // the Show check boxes
  std::unique_ptr<tk::CommandScope> row_commands_;      // made again with the rows
  int row_actions_running_ = 0;
  bool fill_pending_ = false;    // a fill wanted while a row action ran
  bool fill_scheduled_ = false;  // an idle fill is on its way
};

// Opens (or raises) the Calendars window; for the month windows' button
// and Control-l. Failures are reported at the callback boundary.
void open_calendars_window();

// Has the open Calendars window fill its list again once Tk is idle (after
// any change of the store). Nothing when none is open.
void refresh_calendars_window();

// A button added to the toolbar of every Calendars window opened from now
// on (say "Import..." and "Export..."); `action` gets the window's path.
// A label added again keeps its one button.
void add_calendars_window_button(std::string label, std::function<void(const std::string& window)> action);

}  // namespace mobrin
