#pragma once
// What the disk checks ask the system: a file's status and the time now.
// One process-wide seam, as the file operations have their fault hook, so
// a test can move the clock (a just-written file counts as settled) or
// answer a stat itself.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

namespace mobrin {

struct DiskEnv {
  // stat(2) of `path` into `st`: 0, or the errno value of the failure.
  std::function<int(const std::string& path, struct stat& st)> stat;
  // The wall clock, in nanoseconds since the epoch.
  std::function<std::int64_t()> now_ns;
};

// Installs `env`; a member left empty is the system's own. Returns the
// previous one (so a test can put it back).
DiskEnv set_disk_env(DiskEnv env);

int disk_stat(const std::string& path, struct stat& st);
std::int64_t disk_now_ns();

}  // namespace mobrin
