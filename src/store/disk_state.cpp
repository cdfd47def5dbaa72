#include "store/disk_state.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <functional>

#include "store/file_io.h"
#include "store/store_error.h"

namespace mobrin {

OrderedMap<std::string, LoadedFile> CalendarsOnDisk;

std::uint64_t content_hash(std::string_view bytes) {
  // Only compares a file with itself, never an attacker's; the library's
  // hash reads eight bytes a step, where a byte-wise one costs every load.
  return std::hash<std::string_view>{}(bytes);
}

DiskState stat_disk_state(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    throw os_error(errno, path);
  }
  DiskState s;
  s.exists = true;
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

namespace {

// Changed within two seconds of now: see DiskState::racy.
bool recent(std::int64_t mtime_ns) {
  struct timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t now_ns = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  return now_ns - mtime_ns < 2'000'000'000;
}

}  // namespace

DiskState disk_state_of(const std::string& path, std::string_view bytes) {
  DiskState s = stat_disk_state(path);
  s.hash_known = true;
  s.hash = content_hash(bytes);
  s.racy = recent(s.mtime_ns);
  return s;
}

DiskChange what_changed(const DiskState& loaded, const DiskState& now) {
  if (!now.exists) return loaded.exists ? DiskChange::Deleted : DiskChange::Unchanged;
  if (!loaded.exists) return DiskChange::Changed;
  if (now.size == loaded.size && now.mtime_ns == loaded.mtime_ns && !loaded.racy)
    return DiskChange::Unchanged;
  if (!now.hash_known || !loaded.hash_known) return DiskChange::ReadBytes;
  return now.size == loaded.size && now.hash == loaded.hash ? DiskChange::Unchanged : DiskChange::Changed;
}

DiskChange calendar_change_on_disk(const std::string& folder, const std::string& name,
                                   std::string* read, DiskState* state) {
  const LoadedFile* loaded = CalendarsOnDisk.find(name);
  if (!loaded) return DiskChange::Changed;
  const std::string path = join_path(folder, name);
  DiskState now = stat_disk_state(path);
  DiskChange change = what_changed(loaded->state, now);
  if (change != DiskChange::ReadBytes) return change;
  std::string bytes = read_file(path);
  now.size = bytes.size();
  now.hash = content_hash(bytes);
  now.hash_known = true;
  // The time is the stat's, from before the read: a change in between
  // makes the next check read the bytes again, never miss them.
  now.racy = recent(now.mtime_ns);
  change = what_changed(loaded->state, now);
  if (read && state) {
    *read = std::move(bytes);
    *state = now;
  }
  return change == DiskChange::ReadBytes ? DiskChange::Changed : change;
}

}  // namespace mobrin
