#pragma once
// A month window: one month as a 6 x 7 grid of day cells holding one entry
// per event, with paging, Today, GoTo, Clone and Tandem. The main window
// lives in Tk's "."; each clone in its own toplevel, and a clone's object
// lives exactly as long as that toplevel.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"
#include "gui/day_cell_looks.h"
#include "gui/delete_notice_line.h"
#include "gui/entry_drag.h"
#include "gui/event_entries.h"
#include "gui/today_mark.h"
#include "gui/tk/command.h"
#include "gui/tk/variable.h"
#include "gui/view_date_manager.h"
#include "gui/view_notices_line.h"
#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

class MonthWindow;
class MonthKeys;
using MonthWindowPtr = std::shared_ptr<MonthWindow>;

// Every open month window, the main window first, clones in creation order.
// Windows hold Tcl commands and variables: release them (close_all_month_windows)
// before the Tk interpreter is deleted.
extern std::vector<MonthWindowPtr> OpenMonthWindows;

// Empties OpenMonthWindows, destroying the clones' toplevels (end of the run, tests).
void close_all_month_windows();

// The first and last day of `viewdate`'s month: the days a window on it
// shows events of.
std::pair<Edate, Edate> month_shown(const ViewDateManager& viewdate);

// The currentdaycolor setting as read once at start-up. Start-up sets it;
// when unset, the first shading reads Configs once and keeps the value.
void set_current_day_color(Value color);
const Value& current_day_color();

class MonthWindow : public std::enable_shared_from_this<MonthWindow> {
 public:
  // One day cell: its frame and its day-number label (Tk paths).
  struct DayWidgets {
    std::string frame;
    std::string label;
  };

  // Builds and fills a window in toplevel `root_path` ("." for the main window),
  // starting on `startdate`'s date (or today when null), and appends it to
  // OpenMonthWindows. Throws tk::TclError only when Tk cannot make a widget at all.
  static MonthWindowPtr create(const std::string& root_path,
                               const ViewDateManager* startdate = nullptr,
                               const std::string& role = "Main");
  virtual ~MonthWindow();
  MonthWindow(const MonthWindow&) = delete;
  MonthWindow& operator=(const MonthWindow&) = delete;

  // ---- fields named as the rest of the program knows them ----
  std::string root;           // the window's toplevel path
  std::string windowtype;     // "Main" or "Clone"
  ViewDateManager viewdate;   // the viewed date and its 42-cell layout
  std::string monthlabel;     // label showing "March 2025"
  std::vector<DayWidgets> daywidgets;  // 42 cells, by cell index
  std::string prior_shaded_day;        // frame shaded last, or empty
  std::string dateentry;               // the GoTo date entry
  std::unique_ptr<tk::Variable> tandemvar;  // the Tandem checkbutton's 0/1

  // ---- layout and day cells ----
  // Shows the viewed month: label, cell colours, day numbers, shading.
  void fill_days();
  // Gives a day frame or day-number label the plain day background.
  void colorize_day(const std::string& widget);
  // Moves the shading to the viewed day's cell (default colour: currentdaycolor, else GRAY).
  void shade_current_day();
  void shade_current_day(const Value& shadecolor);
  // Frames today's cell when this window shows today's month (marktoday);
  // takes the mark off otherwise.
  void mark_today();
  // The frame of the cell marked as today, or "" when none is.
  std::string today_frame() const { return today_mark_ ? today_mark_->marked_frame() : ""; }
  // Makes `truedaynum` of the viewed month the current day and shades it.
  void set_and_shade_day(int truedaynum);
  // The same for a cell index; nothing for a cell outside the month.
  void set_and_shade_rel_day(int reldaynum);
  // True when this window shows `date`'s month and year.
  bool shows_month_of(const Edate& date) const;
  // The cell index of the viewed (shaded) day.
  int shaded_index() const { return viewdate.day_to_index(viewdate.day()); }

  // ---- event entries ----
  // Replaces all entries by those of the viewed month, sorted per day by
  // (calendar name by code point, orderby), stable.
  void fill_events();
  // Adds one entry at the bottom of `dayframe`; returns its path.
  std::string add_event_entry(const std::string& dayframe, const Edate& edate,
                              const EventDataPtr& icsdata) {
    return entries_->add(dayframe, edate, icsdata);
  }
  // Adds an entry for a new event when this window shows its month (what the
  // Create and Paste dialogs call for every open window). Returns the path or "".
  std::string show_new_event(const Edate& edate, const EventDataPtr& icsdata);
  // The entry showing `record` in this window, or "" when none.
  std::string entry_for(const EventData& record) const { return entries_->entry_for(record); }
  // Colours one of this window's entries anew (colorize_event) outside a
  // fill, for an edit that changed its category.
  void recolor_entry(const std::string& entry, const std::string& category,
                     const std::string& calendar) {
    entries_->recolor(entry, category, calendar);
  }
  // Destroys the entry showing `record` (if any) and forgets it.
  void remove_entry(const EventData& record) { entries_->remove(record); }
  // The record and date shown by entry `path`, or null when it is not ours.
  const EventDataPtr* record_for_entry(const std::string& path, Edate* edate = nullptr) const {
    return entries_->record_for(path, edate);
  }
  // The entries of day frame `dayframe`, top to bottom.
  const std::vector<std::string>& entries_in(const std::string& dayframe) const {
    return entries_->in_cell_paths(dayframe);
  }
  // Number of event entries currently shown.
  std::size_t entry_count() const { return entries_->count(); }
  // The "+N more" line of a day frame, or "" when all its events have entries.
  std::string more_line(const std::string& dayframe) const { return entries_->more_line(dayframe); }
  // The text entry `path` shows before its summary ("09:30 "), or "".
  std::string entry_prefix(const std::string& path) const { return entries_->prefix_of(path); }
  // How many entries fit in one day cell now; at least one.
  std::size_t entries_per_cell();
  // Fills the month again when the cells' size changed what they hold.
  void refit_events();

  // The colour value for an event: category over calendar, else BG_DEFAULT.
  static Value pick_event_color(const std::string& category, const std::string& calendar) {
    return EventEntries::pick_event_color(category, calendar);
  }
  // Colours one event entry (class-level; needs no window).
  static void colorize_event(const std::string& entry, const std::string& category,
                             const std::string& calendar) {
    EventEntries::colorize_event(entry, category, calendar);
  }
  // Colours one list box item the same way.
  static void colorize_listitem(const std::string& listbox, int index,
                                const std::string& category, const std::string& calendar) {
    EventEntries::colorize_listitem(listbox, index, category, calendar);
  }

  // ---- navigation (buttons, keys, checkbutton); done by gui/navigation.h ----
  void refill_display();  // fill_days, fill_events, update idletasks
  void onNextMonthButton();
  void onPrevMonthButton();
  void onNextYearButton();
  void onPrevYearButton();
  void onTodayButton();
  // GoTo: `datetxt` when not empty (Find's pick), else the date entry's text.
  void onGoToDate(const std::string& datetxt = "");
  // Opens a clone on this window's date; returns it.
  MonthWindowPtr onClone();
  // Copies this window's Tandem value to every window.
  void onTandemFlip();
  bool tandem_on() const;
  // The close button: the main window's backup/save/exit questions; a clone just closes.
  virtual void onQuit();
  // Control-s: the close's backup-and-save step alone, without quitting.
  void onSaveNow();
  // Help button and F1: the user guide.
  void onHelp();
  // Find button: runs `find_opener` (set at start-up by the program).
  void onFind();
  static std::function<void(MonthWindow&)> find_opener;
  // The delete notice line (with the undo setting), else null.
  DeleteNoticeLine* delete_notice() const { return delete_notice_.get(); }

  // ---- click actions (bound on day cells and event entries); done by
  // gui/click_actions.h ----
  void onLeftClick_Day__Create(int reldaynum);
  void onLeftClick_DayNum__Select(int reldaynum);
  void onRightClick_Day__Paste(int reldaynum);
  // `entry_or_empty` is "" when opened from the event actions popup.
  void onLeftClick_Event__Edit(Edate edate, EventDataPtr icsdata, std::string entry_or_empty);
  void onRightClick_Event__CutCopy(int rootx, int rooty, Edate edate, EventDataPtr icsdata,
                                   std::string entry);
  void onReturn_Event__Update(std::string entry, EventDataPtr icsdata);
  // A click on a crowded cell's "+N more" line: the day list.
  void onLeftClick_More__List(Edate date);
  // Event entry `entry` dragged onto day frame `frame` (of any window):
  // moved there, or copied when `copy`.
  void onDrop_Event__Move(const std::string& entry, const std::string& frame, bool copy);

 protected:
  explicit MonthWindow(std::string root_path);
  // Construction steps after the object is owned by a shared_ptr.
  void build(const ViewDateManager* startdate, const std::string& role);
  template <class W>
  static std::shared_ptr<W> create_as(const std::string& root_path,
                                      const ViewDateManager* startdate, const std::string& role);

 private:
  std::string child(const std::string& name) const;
  void bind_root(const std::string& sequence, const std::string& script);
  std::weak_ptr<const void> guard() const { return weak_from_this(); }
  void make_widgets(const std::string& role);
  void make_top_bar();
  void make_weekday_names();
  // Names the columns from the viewed layout's first weekday, when they changed.
  void show_weekday_names();
  void make_toolbar();
  void bind_keys();
  void bind_keyboard();
  void make_day_grid();
  // Sets a day frame's or label's background through day_looks_ and the
  // try-helper; true when Tk took the colour.
  bool set_day_background(const std::string& widget, const Value& color);
  void register_day_actions(const std::string& dayfrm, const std::string& daylab, int reldaynum);
  void on_entry_action(EventEntries::Action action, const std::string& entry, const Edate& edate,
                       const EventDataPtr& icsdata, int rootx, int rooty);

  std::unique_ptr<tk::CommandScope> commands_;
  std::unique_ptr<ViewNoticesLine> notices_line_;  // the main window's only
  std::unique_ptr<DeleteNoticeLine> delete_notice_;  // with the undo setting
  std::unique_ptr<MonthKeys> keys_;                  // with the keyboard setting
  std::map<std::string, std::string> day_commands_;  // action -> command name
  DayCellLooks day_looks_;  // what the day frames and labels show
  std::unique_ptr<TodayMark> today_mark_;  // with the marktoday setting
  std::vector<std::string> root_bindings_;  // sequences bound on a kept toplevel
  // The event entries of the day cells (made once the window is owned, so
  // that their actions can hold it alive).
  std::unique_ptr<EventEntries> entries_;
  // Dragging entries onto day cells (mouse click style, fullform on).
  std::unique_ptr<EntryDrag> drag_;
  int requested_height_ = 0;        // the height initwinsize asked for, else 0
  std::size_t fitted_ = 0;          // entries per cell at the last fill
  std::size_t most_in_a_day_ = 0;   // the most events of one day at the last fill
  std::array<std::string, 7> weekday_names_;  // what the column names show
};

// A further month window in its own toplevel; closing it only closes it.
class MonthWindowClone : public MonthWindow {
 public:
  static std::shared_ptr<MonthWindowClone> create(const std::string& root_path,
                                                  const ViewDateManager* startdate,
                                                  const std::string& role = "Clone");
  void onQuit() override;

 protected:
  using MonthWindow::MonthWindow;
  friend class MonthWindow;
};

}  // namespace mobrin
