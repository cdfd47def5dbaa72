#pragma once
// What each calendar was on disk when it was loaded or last written, so a
// save can tell whether another program changed the file in between.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/tables.h"

namespace mobrin {

struct DiskState {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  // The status change time: any write moves it, and unlike the modification
  // time no program can set it back (as `touch -r` and some sync tools do).
  std::int64_t ctime_ns = 0;
  // Which file: a file renamed into place is another one.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The file was changed within two seconds of being read: a change in
  // the same clock tick could keep every field, so only bytes can tell.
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

// The state of `path` from one stat; exists is false only when the file is
// certainly absent. Throws a StoreError for other failures.
DiskState stat_disk_state(const std::string& path);
// The state of `path` just read or written.
DiskState disk_state_of(const std::string& path);
// The two-second rule: whether `s` was changed so recently (by the disk
// clock, see disk_env.h) that another change in the same tick could hide.
bool changed_recently(const DiskState& s);

enum class DiskChange {
  Unchanged,
  Changed,    // other bytes (or a file where there was none)
  Deleted,    // the file is gone
  ReadBytes,  // the stat cannot tell: only the bytes can
};
// What happened to a file between `loaded` and `now`, as far as two stats
// tell. The same file (device and inode) with equal size, modification and
// status change times counts as unchanged (unless `loaded` is racy), so the
// check costs one stat.
DiskChange what_changed(const DiskState& loaded, const DiskState& now);

// The file's bytes and state, when a check read them.
struct FileReading {
  std::string bytes;
  DiskState state;
};

// One stat, and a read only when that cannot tell: the change of calendar
// `name` (in `folder`) since it was loaded or last written. A touched file
// whose bytes are those kept is unchanged: the bytes are compared, which
// costs less than hashing them would. When it read the file, the reading
// goes to `read` (if given), so a merge that follows need not read it again.
DiskChange calendar_change_on_disk(const std::string& folder, const std::string& name,
                                   std::optional<FileReading>* read = nullptr);

}  // namespace mobrin
