#pragma once
// Following the calendars folder while the program runs: a calendar that
// another program changed, added or removed is read again when nothing in
// memory is unsaved; one with unsaved edits is left for the save's merge.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "store/disk_state.h"

namespace mobrin {

struct FolderChanges {
  std::vector<std::string> reloaded;  // read again or newly loaded
  std::vector<std::string> removed;   // gone from disk and from the tables
  // Files that still do not read after the retries, once per state of the file.
  std::vector<std::string> unreadable;
  bool any() const { return !reloaded.empty() || !removed.empty(); }
};

// Remembers between checks which files failed to read, so that a file being
// written (half there) is tried again later and a broken one is reported
// once rather than on every check.
class FolderWatch {
 public:
  // Parse failures of one state of a file before it is reported.
  static constexpr int kTries = 3;

  // One look at the folder: a stat per calendar and a listing, and a read
  // only of what changed. Updates the tables and CalendarsOnDisk. A
  // calendar changed or removed on disk for which `hold` says true is left
  // as it is for now (the next check sees the change again).
  FolderChanges check(const std::function<bool(const std::string& key)>& hold = {});

 private:
  struct Failing {
    DiskState state;
    int tries = 0;
    bool reported = false;
  };
  // Reads `name` in; false when it does not read now (retried later).
  bool try_load(const std::string& folder, const std::string& name, FolderChanges& out);
  std::map<std::string, Failing> failing_;
};

// Takes calendar `key` out of the tables (its file is gone).
void forget_calendar(const std::string& key);

}  // namespace mobrin
