#pragma once
// The lock a running main window holds, so that `mobrin FILE.ics` knows
// another window of the same install is open and leaves the calendars to
// it: a file in $XDG_RUNTIME_DIR (else the settings folder) that names the
// holder's pid, made owner-only. A lock whose pid is gone is stale.
#include <sys/types.h>

#include <optional>
#include <string>

namespace mobrin {

// The lock file's path for the install folder `install_dir`, in `folder`
// ($XDG_RUNTIME_DIR when set and a folder, else `fallback_folder`). One
// name per install, so two installs never see each other's windows.
std::string instance_lock_path(const std::string& install_dir, const std::string& fallback_folder);

// The pid of a live process holding the lock at `path`, nullopt when the
// lock is absent, unreadable or stale.
std::optional<pid_t> lock_holder(const std::string& path);

// Holds the lock at `path` for its lifetime. Taking it fails (held() false)
// when a live process holds it; a stale lock is taken over.
class InstanceLock {
 public:
  explicit InstanceLock(std::string path);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  bool held() const { return held_; }

 private:
  std::string path_;
  bool held_ = false;
};

}  // namespace mobrin
