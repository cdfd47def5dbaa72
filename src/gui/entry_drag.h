#pragma once
// The pointer side of dragging an event entry onto a day cell: a drag
// starts only once the pointer moved a few pixels with button 1 down, so a
// click, a double click and typing in the entry stay as they are. While it
// lasts the entry's cursor tells a move from a copy (Control) and the cell
// under the pointer is drawn sunken; Escape ends it with nothing done. What
// a drop does is its owner's.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/tk/command.h"

namespace mobrin {

class EntryDrag {
 public:
  struct Hooks {
    // Whether a drag may start from entry `entry` now.
    std::function<bool(const std::string& entry)> may_start;
    // The day frame under the screen point, in any window, or "".
    std::function<std::string(int rootx, int rooty)> cell_at;
    // The entry was dropped on day frame `frame` (never "" and never its own
    // cell); `copy` when Control was held.
    std::function<void(const std::string& entry, const std::string& frame, bool copy)> drop;
  };

  // Pixels the pointer moves with the button down before a press becomes a drag.
  static constexpr int THRESHOLD = 5;

  EntryDrag(std::weak_ptr<const void> guard, Hooks hooks);
  ~EntryDrag();
  EntryDrag(const EntryDrag&) = delete;
  EntryDrag& operator=(const EntryDrag&) = delete;

  // Binds the drag on binding tag `tag` (before Tk's Entry class in the
  // entries' bindtags), or removes it when `on` is false.
  void bind(const std::string& tag, bool on);
  bool dragging() const { return dragging_; }

 private:
  void on_press(const std::string& entry, int rootx, int rooty);
  bool on_motion(const std::string& entry, int rootx, int rooty, int state);
  bool on_release(const std::string& entry, int rootx, int rooty, int state);
  bool on_escape();
  void show_target(const std::string& frame, bool copy);
  // Puts back the cursor and the cell's relief, and forgets the press.
  void end();

  std::weak_ptr<const void> guard_;
  Hooks hooks_;
  std::unique_ptr<tk::CommandScope> commands_;
  std::vector<std::string> scripts_;  // one bind script per sequence bound
  std::string tag_;
  bool bound_ = false;  // our sequences are bound on tag_
  std::string press_entry_;  // the entry button 1 went down on, else ""
  int press_x_ = 0, press_y_ = 0;
  bool dragging_ = false;
  std::string source_cell_;   // the day frame the entry stands in
  std::string old_cursor_;    // the entry's cursor before the drag
  std::string target_;        // the frame drawn sunken, else ""
  std::string target_relief_;
};

}  // namespace mobrin
