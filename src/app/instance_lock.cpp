#include "app/instance_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace mobrin {
namespace {

// FNV-1a: a name that stays the same from build to build.
std::string hex_hash(std::string_view text) {
  std::uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  static const char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = digits[h & 15];
  return out;
}

bool alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

std::optional<pid_t> pid_in(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  char text[32] = {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return std::nullopt;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Makes the lock file naming this process; false when it is there already.
bool create_lock(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const std::string text = std::to_string(getpid()) + "\n";
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (!written) unlink(path.c_str());
  return written;
}

}  // namespace

std::string instance_lock_path(const std::string& install_dir, const std::string& fallback_folder) {
  std::string folder = fallback_folder;
  std::error_code ec;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime && *runtime && std::filesystem::is_directory(runtime, ec))
    folder = runtime;
  return (std::filesystem::path(folder) / ("mobrin-" + hex_hash(install_dir) + ".lock")).string();
}

std::optional<pid_t> lock_holder(const std::string& path) {
  const auto pid = pid_in(path);
  if (pid && alive(*pid)) return pid;
  return std::nullopt;
}

InstanceLock::InstanceLock(std::string path) : path_(std::move(path)) {
  if (create_lock(path_)) {
    held_ = true;
    return;
  }
  // There already: taken over only when its holder is gone. A lock that
  // names no pid may be one being written this moment: left alone.
  const auto pid = pid_in(path_);
  if (!pid || alive(*pid)) return;
  unlink(path_.c_str());
  held_ = create_lock(path_);
}

InstanceLock::~InstanceLock() {
  if (held_ && pid_in(path_) == getpid()) unlink(path_.c_str());
}

}  // namespace mobrin
