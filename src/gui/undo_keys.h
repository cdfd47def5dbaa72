#pragma once
// Control-z and Control-Shift-z / Control-y in the month windows, behind
// the `undo` setting: the last change made in this run is undone or done
// again through the store's undo history, and every window shows it.
#include <string>

namespace mobrin {

// Whether the `undo` setting is on.
bool undo_enabled();
// Keeps the history when the setting is on, and none when it is off (with
// the main window).
void start_undo_history();

// Undoes (redoes) the last step; with nothing to do a bell, and a step
// refused (its event was changed since by a reload or merge) a message
// over `parent` saying so.
void undo_last_change(const std::string& parent);
void redo_last_change(const std::string& parent);

}  // namespace mobrin
