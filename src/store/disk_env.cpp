/*
 * Answers each question with the installed function when there is one and with the system call
 * otherwise, so a replacement may cover just the clock or just the stat.
 */
#include "store/disk_env.h"

#include <cerrno>
#include <ctime>
#include <utility>

namespace mobrin {

namespace {

// Built at first use, so a call made during static initialisation finds it ready.
DiskEnv& installed() {
  static DiskEnv env;
  return env;
}

}  // namespace

DiskEnv set_disk_env(DiskEnv env) { return std::exchange(installed(), std::move(env)); }

int disk_stat(const std::string& path, struct stat& st) {
  if (installed().stat) return installed().stat(path, st);
  return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
}

std::int64_t disk_now_ns() {
  if (installed().now_ns) return installed().now_ns();
  struct timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace mobrin
