#include "store/folder_watch.h"

#include <set>

#include "base/utf8.h"
#include "store/file_io.h"
#include "store/load.h"
#include "store/store_error.h"
#include "store/store_edit.h"
#include "store/store_startup.h"
#include "store/tables.h"
#include "store/view_notices.h"

namespace mobrin {

void forget_calendar(const std::string& key) {
  forget_view_notices(key);
  CalendarsDirty.erase(key);
  CalendarsOnDisk.erase(key);
  apply(StoreEdit::whole_calendar(key, nullptr));
}

namespace {

// A file read within two seconds of its last change, or touched since with
// its bytes kept, is compared by its bytes on every look. Once its bytes
// matched and its last change is older than that, a stat alone can tell again.
void refresh_settled_state(const std::string& folder, const std::string& key) {
  LoadedFile* loaded = CalendarsOnDisk.find(key);
  if (!loaded) return;
  DiskState now;
  try {
    now = stat_disk_state(join_path(folder, key));
  } catch (const StoreError&) {
    return;
  }
  if (!loaded->state.racy && what_changed(loaded->state, now) == DiskChange::Unchanged) return;
  if (!now.exists || now.size != loaded->state.size || changed_recently(now)) return;
  loaded->state = now;
}

}  // namespace

bool FolderWatch::try_load(const std::string& folder, const std::string& name, FolderChanges& out) {
  const std::string path = join_path(folder, name);
  DiskState now;
  try {
    now = stat_disk_state(path);
  } catch (const StoreError&) {
    return false;
  }
  auto failed = failing_.find(name);
  // A file reported as unreadable is read again only once it changes.
  if (failed != failing_.end() && failed->second.reported &&
      what_changed(failed->second.state, now) == DiskChange::Unchanged)
    return false;
  try {
    if (utf8_first_invalid(name) != std::string_view::npos)
      throw StoreError("UnicodeDecodeError", "the file name is not valid UTF-8 text");
    forget_view_notices(name);  // what it still holds is noted again as it is read
    reload_calendar(name);
    failing_.erase(name);
    out.reloaded.push_back(name);
    return true;
  } catch (const StoreError& e) {
    // Half written, or being renamed into place: a later look may find it whole.
    Failing& f = failing_[name];
    if (what_changed(f.state, now) != DiskChange::Unchanged) {
      f.state = now;
      f.tries = 0;
      f.reported = false;
    }
    if (++f.tries >= kTries && !f.reported) {
      f.reported = true;
      out.unreadable.push_back(path + ": " + e.what());
    }
    return false;
  }
}

FolderChanges FolderWatch::check(const std::function<bool(const std::string& key)>& hold) {
  FolderChanges out;
  const std::string folder = calendars_folder();
  std::vector<std::string> listed;
  try {
    listed = list_calendar_files(folder);
  } catch (const StoreError&) {
    return out;  // the folder is away for now (a sync tool moving it); look again later
  }
  const std::set<std::string> on_disk(listed.begin(), listed.end());

  std::vector<std::string> known;
  for (const auto& [key, tree] : CalendarsTable) known.push_back(key);
  for (const std::string& key : known) {
    const bool* dirty = CalendarsDirty.find(key);
    if (dirty && *dirty) continue;  // the save merges or asks
    if (!on_disk.count(key)) {
      // Listed a moment ago but not now: make sure it is really gone.
      DiskChange change = DiskChange::Changed;
      try {
        change = calendar_change_on_disk(folder, key);
      } catch (const StoreError&) {
      }
      if (change == DiskChange::Deleted && !(hold && hold(key))) {
        forget_calendar(key);
        failing_.erase(key);
        out.removed.push_back(key);
      }
      continue;
    }
    DiskChange change;
    try {
      change = calendar_change_on_disk(folder, key);
    } catch (const StoreError&) {
      continue;
    }
    if (change == DiskChange::Unchanged) {
      refresh_settled_state(folder, key);
      continue;
    }
    if (change == DiskChange::Deleted) continue;  // next listing tells
    if (hold && hold(key)) continue;
    try_load(folder, key, out);
  }
  for (const std::string& name : listed)
    if (!CalendarsTable.contains(name)) try_load(folder, name, out);
  return out;
}

}  // namespace mobrin
