#include "store/disk_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "store/disk_env.h"
#include "store/file_io.h"
#include "store/store_error.h"

namespace mobrin {

OrderedMap<std::string, LoadedFile> CalendarsOnDisk;

namespace {

std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

DiskState stat_disk_state(const std::string& path) {
  struct stat st{};
  if (const int err = disk_stat(path, st); err != 0) {
    if (err == ENOENT) return {};
    throw os_error(err, path);
  }
  DiskState s;
  s.exists = true;
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.mtime_ns = nanoseconds(st.st_mtim);
  s.ctime_ns = nanoseconds(st.st_ctim);
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  return s;
}

bool changed_recently(const DiskState& s) {
  // The later of the two times: a modification time set back leaves the
  // status change time at the moment of the change.
  const std::int64_t changed = std::max(s.mtime_ns, s.ctime_ns);
  return disk_now_ns() - changed < 2'000'000'000;
}

DiskState disk_state_of(const std::string& path) {
  DiskState s = stat_disk_state(path);
  s.racy = changed_recently(s);
  return s;
}

DiskChange what_changed(const DiskState& loaded, const DiskState& now) {
  if (!now.exists) return loaded.exists ? DiskChange::Deleted : DiskChange::Unchanged;
  if (!loaded.exists || now.size != loaded.size) return DiskChange::Changed;
  const bool same_stat = now.mtime_ns == loaded.mtime_ns && now.ctime_ns == loaded.ctime_ns &&
                         now.device == loaded.device && now.inode == loaded.inode;
  if (same_stat && !loaded.racy) return DiskChange::Unchanged;
  return DiskChange::ReadBytes;
}

DiskChange calendar_change_on_disk(const std::string& folder, const std::string& name,
                                   std::optional<FileReading>* read) {
  const LoadedFile* loaded = CalendarsOnDisk.find(name);
  if (!loaded) return DiskChange::Changed;
  const std::string path = join_path(folder, name);
  DiskState now = stat_disk_state(path);
  const DiskChange change = what_changed(loaded->state, now);
  if (change != DiskChange::ReadBytes) return change;
  std::string bytes = read_file(path);
  now.size = bytes.size();
  // The time is the stat's, from before the read: a change in between
  // makes the next check read the bytes again, never miss them.
  now.racy = changed_recently(now);
  const bool same = loaded->bytes && *loaded->bytes == bytes;
  if (read) *read = FileReading{std::move(bytes), now};
  return same ? DiskChange::Unchanged : DiskChange::Changed;
}

}  // namespace mobrin
