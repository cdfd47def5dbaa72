// A stat poll with Tk's timer rather than inotify: one stat per calendar
// and one folder listing a second cost microseconds, work on every platform
// Tk runs on, and see a folder that a sync tool replaces or renames, which
// a watch on the old folder would miss.
#include "gui/folder_watch.h"

#include "base/trace.h"
#include "gui/quit_sequence.h"
#include "gui/tk/command.h"
#include "gui/tk/interp.h"
#include "store/folder_watch.h"

namespace mobrin {

namespace {

FolderWatch& watch() {
  static FolderWatch w;
  return w;
}

void schedule(int interval_ms) {
  tk::after_ms(interval_ms, [interval_ms](tk::Call&) {
    check_calendars_folder();
    if (!quit_confirmed()) schedule(interval_ms);
  });
}

}  // namespace

void check_calendars_folder() {
  if (save_under_way() || quit_confirmed()) return;
  tk::Interp& in = tk::Interp::current();
  // A modal dialog or message box holds a grab and may hold a record of a
  // calendar that a reload would replace: wait until it is closed.
  if (!in.call({"grab", "current"}).empty()) return;
  // Typing not yet committed in an entry survives the refill that follows
  // a reload (see KeptTyping): a reload need not wait for it.
  const FolderChanges changes = watch().check();
  for (const std::string& key : changes.reloaded) trace("Reloaded", key);
  for (const std::string& key : changes.removed) trace("Removed", key);
  // Every window heard of each calendar read again or gone as it happened.
  for (const std::string& line : changes.unreadable) console_err("Cannot read calendar " + line);
}

void start_folder_watch(int interval_ms) { schedule(interval_ms); }

}  // namespace mobrin
