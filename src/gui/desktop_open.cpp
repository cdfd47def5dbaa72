#include "gui/desktop_open.h"

#include <cerrno>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "gui/tk/command.h"

namespace mobrin {

#ifdef _WIN32
void open_with_desktop(const std::string& target, std::function<void(bool opened)> done) {
  const auto code = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  tk::after_idle([done = std::move(done), ok = code > 32](tk::Call&) { done(ok); });
}
#else
namespace {

// The read end of the pipe the watcher reports on; closed with it.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// How often the event loop looks for the opener's outcome.
constexpr int POLL_MS = 50;

struct Watch {
  std::unique_ptr<Fd> report;
  pid_t watcher;
  std::function<void(bool)> done;
};

void poll(const std::shared_ptr<Watch>& watch) {
  unsigned char status = 1;
  const ssize_t got = read(watch->report->get(), &status, 1);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
    tk::after_ms(POLL_MS, [watch](tk::Call&) { poll(watch); });
    return;
  }
  // A byte: the opener's exit status; end of file without one: the watcher
  // died first. Either way the watcher is done and is reaped here.
  int ignored = 0;
  while (waitpid(watch->watcher, &ignored, 0) < 0 && errno == EINTR) {
  }
  watch->done(got == 1 && status == 0);
}

}  // namespace

void open_with_desktop(const std::string& target, std::function<void(bool opened)> done) {
#ifdef __APPLE__
  const char* opener = "open";
#else
  const char* opener = "xdg-open";
#endif
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    tk::after_idle([done = std::move(done)](tk::Call&) { done(false); });
    return;
  }
  auto watch = std::make_shared<Watch>(Watch{std::make_unique<Fd>(fds[0]), -1, std::move(done)});
  Fd write_end(fds[1]);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  // Everything the children need is ready before fork: after it only
  // async-signal-safe calls. The watcher waits for the opener (which may
  // stay as long as the browser it started) and writes its status; we only
  // poll the pipe, so the window never waits.
  std::string target_arg = target;
  char* const argv[] = {const_cast<char*>(opener), target_arg.data(), nullptr};
  const pid_t watcher = fork();
  if (watcher < 0) {
    tk::after_idle([watch](tk::Call&) { watch->done(false); });
    return;
  }
  if (watcher == 0) {
    const pid_t child = fork();
    unsigned char status = 127;
    if (child == 0) {
      execvp(opener, argv);
      _exit(127);
    }
    if (child > 0) {
      int raw = 0;
      while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
      }
      status = WIFEXITED(raw) ? static_cast<unsigned char>(WEXITSTATUS(raw)) : 128;
    }
    (void)!write(fds[1], &status, 1);
    _exit(0);
  }
  watch->watcher = watcher;
  tk::after_ms(POLL_MS, [watch](tk::Call&) { poll(watch); });
}
#endif

}  // namespace mobrin
