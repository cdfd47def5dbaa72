#pragma once
// What each calendar was on disk when it was loaded or last written, so a
// save can tell whether another program changed the file in between.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "store/tables.h"

namespace mobrin {

struct DiskState {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  bool hash_known = false;  // a stat alone does not read the bytes
  std::uint64_t hash = 0;
  // The file was modified within two seconds of being read: a change in
  // the same clock tick could keep size and time, so only bytes can tell.
  bool racy = false;
};

// A calendar as the store last saw it on disk: its state and its bytes,
// the base of a merge with an outside change.
struct LoadedFile {
  DiskState state;
  std::shared_ptr<const std::string> bytes;
};

// Per calendar name, the same keys as CalendarsTable.
extern OrderedMap<std::string, LoadedFile> CalendarsOnDisk;

std::uint64_t content_hash(std::string_view bytes);
// The state of `path` from one stat (hash not known); exists is false only
// when the file is certainly absent. Throws a StoreError for other failures.
DiskState stat_disk_state(const std::string& path);
// The state of bytes just read from or written to `path`.
DiskState disk_state_of(const std::string& path, std::string_view bytes);

enum class DiskChange {
  Unchanged,
  Changed,    // other bytes (or a file where there was none)
  Deleted,    // the file is gone
  ReadBytes,  // the stat differs: only the bytes' hash can tell
};
// What happened to a file between `loaded` and `now`. Equal size and
// modification time count as unchanged (unless `loaded` is racy), so the
// check costs one stat; a touched file whose bytes hash the same is
// unchanged too.
DiskChange what_changed(const DiskState& loaded, const DiskState& now);

// One stat, and a read only when that cannot tell: the change of calendar
// `name` (in `folder`) since it was loaded or last written. When it read
// the file, the bytes and their state go to `read` and `state` (if given),
// so a merge that follows need not read and hash them again.
DiskChange calendar_change_on_disk(const std::string& folder, const std::string& name,
                                   std::string* read = nullptr, DiskState* state = nullptr);

}  // namespace mobrin
