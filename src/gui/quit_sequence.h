#pragma once
// The backup-and-save step shared by the main window's close and Control-s,
// those two actions, and the end of the program once a quit is confirmed.
#include <string>

namespace mobrin {

// Asks "Backup and save changed calendar files now?" over `parent` when a
// calendar has unsaved edits and, on Yes, backs up and writes them (with
// the merge and its popups); every window then shows what was saved.
// Returns false when nothing was unsaved (nothing asked).
bool offer_backup_and_save(const std::string& parent);

// True while the question or the save is under way: the folder watch does
// not read calendars in the middle of one.
bool save_under_way();

// Set once the quit sequence has ended the program: no dialog may add to or
// change the store from then on.
bool quit_confirmed();
// A new main window starts a new run: edits are allowed again.
void clear_quit_confirmed();
// Control-s in the window of toplevel `root`: the backup-and-save step
// alone; the focus goes back to `root`.
void save_now(const std::string& root);
// The main window's close: the backup-and-save step, then "Really quit ...
// now?" over `root`; OK ends the program, Cancel gives `root` the focus.
void quit_sequence(const std::string& root);

// Ends the program: every toplevel other than the main window is destroyed
// (a modal dialog's wait ends with it) and the event loop stops.
void end_program();

}  // namespace mobrin
