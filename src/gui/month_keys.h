#pragma once
// A month window's keyboard, with the `keyboard` setting: Left and Right
// move the shaded day (paging at the month's edges), Home goes to today,
// Return opens the shaded day (Create, or its day list when it has
// events), Control-n Create, Control-f Find, Control-g the date entry, F1
// Help. Tab and Shift-Tab walk the shaded day's event entries; on a walked
// entry Return or space opens the event and Delete deletes it.
//
// Keys typed into an entry stay the entry's: the window's keys act only
// when the focus is not in a text field, and a walked entry turns back
// into a plain text field at the first other key or click.
#include <functional>
#include <memory>
#include <string>

#include "gui/keyboard_setting.h"
#include "gui/tk/command.h"

namespace mobrin {

class MonthWindow;

class MonthKeys {
 public:
  using BindRoot = std::function<void(const std::string& sequence, const std::string& script)>;
  // Binds the keys on `window`'s toplevel through `bind_root`; `guard`
  // keeps the window alive while a key's action runs.
  MonthKeys(MonthWindow& window, std::weak_ptr<const void> guard, const BindRoot& bind_root);
  ~MonthKeys();
  MonthKeys(const MonthKeys&) = delete;
  MonthKeys& operator=(const MonthKeys&) = delete;

  // The event entry the walk is on, or "".
  const std::string& walked() const { return walked_; }

 private:
  // Whether a key arriving at `widget` belongs to the window (not to a
  // text field being typed in).
  bool for_window(const std::string& widget) const;
  void move_day(int step);
  void open_shaded_day();
  void create_on_shaded_day();
  void focus_date_entry();
  // Moves the walk `step` entries on from `widget`; false when the shaded
  // day has no entries to walk.
  bool walk(const std::string& widget, int step);
  void start_walk(const std::string& entry);
  void end_walk();
  void open_walked(const std::string& entry);
  void delete_walked(const std::string& entry);

  MonthWindow& window_;
  std::weak_ptr<const void> guard_;
  tk::CommandScope commands_;
  std::string tag_;          // bound on the walked entry ahead of its own tags
  std::string walked_;
  std::string saved_thickness_, saved_color_;  // the walked entry's own focus ring
};

}  // namespace mobrin
