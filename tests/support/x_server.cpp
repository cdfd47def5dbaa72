/*
 * Starts an Xvfb on a display from :150 to :249 and keeps one client connected until the
 * destructor ends both. Lock and socket files only help to pick a number; the server counts as up
 * once XOpenDisplay succeeds, and otherwise the next number is tried.
 */
#include "support/x_server.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

bool display_in_use(int n) {
  std::error_code ec;
  return std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock", ec) ||
         std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n), ec);
}

// Waits until the server answers or its process ends; returns the open
// connection, or nullptr.
Display* wait_until_up(pid_t pid, const std::string& name) {
  // 200 tries with 50 ms between them make about ten seconds.
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return nullptr;
    if (Display* d = XOpenDisplay(name.c_str())) return d;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

}  // namespace

PrivateXServer::PrivateXServer(int dpi) {
  for (int n = 150; n < 250; ++n) {
    if (display_in_use(n)) continue;
    const std::string name = ":" + std::to_string(n), dots = std::to_string(dpi);
    const pid_t pid = fork();
    if (pid < 0) break;
    if (pid == 0) {
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1920x1080x24", "-dpi", dots.c_str(),
             "-nolisten", "tcp", static_cast<char*>(nullptr));
      // Reached only when exec failed; _exit leaves the child without running the exit handlers
      // copied from the test process.
      _exit(127);
    }
    if (Display* d = wait_until_up(pid, name)) {
      keep_ = d;
      pid_ = pid;
      display_ = name;
      return;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  throw std::runtime_error("no private Xvfb came up");
}

PrivateXServer::~PrivateXServer() {
  if (pid_ <= 0) return;
  // Closed while the server still runs, since Xlib treats a lost connection as fatal.
  XCloseDisplay(keep_);
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // After about two seconds a server that still runs is killed. If the loop already reaped it,
  // waitpid gives -1, not 0, and nothing is signalled.
  if (waitpid(pid_, &status, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
}

}  // namespace testsupport
