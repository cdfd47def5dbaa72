// The main window's lock: taken when free, refused while a live process
// holds it, taken over from a process that is gone, owner-only, named per
// install, and released with its holder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/instance_lock.h"
#include "support/files.h"
#include "support/program_run.h"

namespace fs = std::filesystem;
using mobrin::InstanceLock;
using mobrin::lock_holder;

namespace {

// A child process that lives until killed; its pid stands for another
// running window.
class OtherProcess {
 public:
  // The child stays inside this constructor and never returns into the test code. It leaves
  // through _exit, which skips the exit handlers and stream buffers copied from the parent.
  OtherProcess() {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~OtherProcess() { end(); }
  // Waiting matters as much as killing: an unreaped child stays a zombie whose pid still exists.
  // Setting pid_ to -1 makes the destructor's second call do nothing, and the guard also covers a
  // failed fork, since kill with -1 would signal every process it may.
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ended_ = pid_;
    pid_ = -1;
  }
  // Still gives the number after end(), when it names a process that is gone.
  pid_t pid() const { return pid_ > 0 ? pid_ : ended_; }

 private:
  pid_t pid_ = -1, ended_ = -1;
};

TEST(InstanceLock, TakenWhenFreeOrStaleRefusedWhileHeld) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "mobrin.lock").string();
  {
    InstanceLock lock(path);
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(lock_holder(path), ::getpid());
    EXPECT_EQ(testsupport::slurp(path), std::to_string(::getpid()) + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The pid in the file is this process's own, and that counts as a live holder too.
    InstanceLock second(path);
    EXPECT_FALSE(second.held()) << "held by this live process";
  }
  EXPECT_FALSE(fs::exists(path)) << "released with its holder";

  OtherProcess other;
  // Written by hand in the format checked above, the pid and a newline, as if the other process
  // had taken the lock.
  testsupport::spit(path, std::to_string(other.pid()) + "\n");
  {
    InstanceLock lock(path);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lock_holder(path), other.pid());
  }
  // The refused lock has been destroyed by now, and its destructor must not remove a file it never
  // held.
  EXPECT_TRUE(fs::exists(path)) << "another's lock is left alone";

  other.end();
  EXPECT_EQ(lock_holder(path), std::nullopt) << "stale";
  InstanceLock taken_over(path);
  EXPECT_TRUE(taken_over.held());
  EXPECT_EQ(lock_holder(path), ::getpid());
}

TEST(InstanceLock, OneNamePerInstallInTheRuntimeFolderElseTheFallback) {
  testsupport::TempDir dir;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string restore = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  const std::string a = mobrin::instance_lock_path("/opt/one", "/fallback");
  const std::string b = mobrin::instance_lock_path("/opt/two", "/fallback");
  EXPECT_EQ(fs::path(a).parent_path(), dir.path());
  EXPECT_NE(a, b);
  // A different fallback gives the same path, so it plays no part while the runtime folder is set.
  EXPECT_EQ(a, mobrin::instance_lock_path("/opt/one", "/elsewhere"));
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(fs::path(mobrin::instance_lock_path("/opt/one", "/fallback")).parent_path(), "/fallback");
  // If the variable was unset at the start, the unsetenv above already left it that way.
  if (saved) ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
}

}  // namespace
