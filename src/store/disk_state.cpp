#include "store/disk_state.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "store/file_io.h"
#include "store/store_error.h"

namespace mobrin {

OrderedMap<std::string, LoadedFile> CalendarsOnDisk;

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

DiskState disk_state_of(const std::string& path) {
  DiskState s = stat_disk_state(path);
  s.racy = recent(s.mtime_ns);
  return s;
}

DiskChange what_changed(const DiskState& loaded, const DiskState& now) {
  if (!now.exists) return loaded.exists ? DiskChange::Deleted : DiskChange::Unchanged;
  if (!loaded.exists || now.size != loaded.size) return DiskChange::Changed;
  if (now.mtime_ns == loaded.mtime_ns && !loaded.racy) return DiskChange::Unchanged;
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
  now.racy = recent(now.mtime_ns);
  const bool same = loaded->bytes && *loaded->bytes == bytes;
  if (read) *read = FileReading{std::move(bytes), now};
  return same ? DiskChange::Unchanged : DiskChange::Changed;
}

}  // namespace mobrin
