/*
 * Sets up what a reliability test runs in: a private folder, generated calendars, a started store,
 * and a forked child for steps that alter the process. In the child, a listener prints failed
 * checks on a saved copy of the error stream, and finish_child turns them into the exit code that
 * wait_child hands to the parent. Memory is copied at the fork, so Configs or tables changed in
 * the child stay there; results come back through files, the ready pipe and the exit status.
 */
#include "rel_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "config/attribute_proxy.h"
#include "ical/write.h"
#include "store/store_startup.h"

namespace rel {

Scratch::Scratch() {
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string tmpl = (base / "mobrin-rel-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

Scratch::~Scratch() {
  std::error_code ec;
  // A folder gets its owner rights when the iterator stands on it, before increment descends into
  // it, so one a test left without them can still be emptied. The error_code overloads keep the
  // destructor from throwing.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string calendar_text(const std::string& tag, int events) {
  std::string out;
  auto line = [&](const std::string& l) { out += ical::fold_line(l) + "\r\n"; };
  line("BEGIN:VCALENDAR");
  line("PRODID:-//Reliability tests//EN");
  line("VERSION:2.0");
  line("X-WR-CALNAME:" + tag);
  line("BEGIN:VTIMEZONE");
  line("TZID:Europe/Berlin");
  line("BEGIN:STANDARD");
  line("DTSTART:19701025T030000");
  line("TZOFFSETFROM:+0200");
  line("TZOFFSETTO:+0100");
  line("RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU");
  line("END:STANDARD");
  line("END:VTIMEZONE");
  for (int i = 1; i <= events; ++i) {
    char date[16];
    // The day stays within 1 to 28, so the date exists in each month: event 5 gives month 6 and
    // day 35 % 28 + 1 = 8, event 12 wraps to month 1, day 1.
    std::snprintf(date, sizeof date, "2024%02d%02d", (i % 12) + 1, (i * 7) % 28 + 1);
    const std::string n = std::to_string(i);
    line("BEGIN:VEVENT");
    line("UID:" + tag + "-" + n + "@example.org");
    line("DTSTAMP:20240101T120000Z");
    if (i % 2 == 0) {
      line(std::string("DTSTART;TZID=Europe/Berlin:") + date + "T090000");
      line(std::string("DTEND;TZID=Europe/Berlin:") + date + "T100000");
      line("CREATED:20231201T080000Z");
    } else {
      line(std::string("DTSTART;VALUE=DATE:") + date);
    }
    line("SUMMARY:Event " + n + " of " + tag + "\\, with a comma and \\; semicolon");
    // The literal is split after \x9F because a hex escape takes in all hex digits that follow and
    // would swallow the e.
    line("DESCRIPTION:Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC " "\xF0\x9F\x98\x80 line one\\nline two "
         "with enough words to need folding more than once at seventy-five octets " + n);
    line("CATEGORIES:" + std::string(i % 3 == 0 ? "work,home" : "personal"));
    if (i % 3 == 0) line("RRULE:FREQ=WEEKLY;COUNT=3");
    line("X-UNKNOWN;X-PARAM=\"a,b\";X-OTHER=c:kept as written " + n);
    if (i % 4 == 1) {
      line("BEGIN:VALARM");
      line("ACTION:DISPLAY");
      line("TRIGGER:-PT15M");
      line("DESCRIPTION:Reminder");
      line("END:VALARM");
    }
    line("END:VEVENT");
  }
  line("END:VCALENDAR");
  return out;
}

void use_store_settings(const std::string& icspath, int maxbackups, mobrin::Value::Mapping extra) {
  extra.emplace_back("icspath", mobrin::Value(icspath));
  extra.emplace_back("maxbackups", mobrin::Value(maxbackups));
  mobrin::Configs = mobrin::AttributeProxy(mobrin::Value(std::move(extra)), mobrin::Value(), true);
  mobrin::store_startup();
}

namespace {

ChildEnd wait_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  ChildEnd end;
  // A child ended by a signal keeps exit_code at -1, so comparing it with 0 catches a crash as
  // well as failed checks.
  if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

// Prints each failed check of the child on the test's own error stream,
// while the child's standard output and error (the store's trace and
// reports) go to /dev/null.
class ChildFailurePrinter : public ::testing::EmptyTestEventListener {
 public:
  explicit ChildFailurePrinter(int fd) : fd_(fd) {}
  void OnTestPartResult(const ::testing::TestPartResult& r) override {
    if (!r.failed()) return;
    ::dprintf(fd_, "%s:%d: Failure\n%s\n", r.file_name() ? r.file_name() : "?",
              r.line_number(), r.message());
  }

 private:
  int fd_;
};

void quiet_child() {
  // The error stream is duplicated before descriptor 2 is redirected, or the printer would write
  // to /dev/null too. Exit code 3 tells a failed setup from failed checks, which give 1.
  const int err = ::dup(2);
  const int null = ::open("/dev/null", O_WRONLY);
  if (err < 0 || null < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(3);
  ::close(null);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ChildFailurePrinter(err));
}

}  // namespace

QuietStdout::QuietStdout() {
  std::fflush(stdout);
  saved_ = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY);
  if (saved_ < 0 || null < 0 || ::dup2(null, 1) < 0) throw std::runtime_error("cannot silence stdout");
  ::close(null);
  printer_ = new ChildFailurePrinter(2);
  ::testing::UnitTest::GetInstance()->listeners().Append(printer_);
}

QuietStdout::~QuietStdout() {
  // Trace text still buffered has to leave while descriptor 1 is /dev/null, or it would appear
  // once the real output is back.
  std::fflush(stdout);
  ::dup2(saved_, 1);
  ::close(saved_);
  delete ::testing::UnitTest::GetInstance()->listeners().Release(printer_);
}

namespace {

// Returning to the test runner instead would let the child's copy of a Scratch delete the folder
// the parent uses; _exit runs no destructors or exit handlers. Checks that failed before the fork
// are copied along and count here too.
[[noreturn]] void finish_child() {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace

ChildEnd run_in_child(const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    quiet_child();
    try {
      body();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "child threw: " << e.what();
    }
    finish_child();
  }
  return wait_child(pid);
}

ChildEnd run_in_child(const std::function<void(int)>& body, const std::function<void(int)>& on_ready) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    quiet_child();
    try {
      body(fds[1]);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "child threw: " << e.what();
    }
    finish_child();
  }
  ::close(fds[1]);
  char byte;
  ssize_t n;
  // The parent has closed its write end, so a child that ends without writing gives end of file, n
  // is 0 and on_ready is skipped.
  while ((n = ::read(fds[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  if (n == 1) on_ready(pid);
  ::close(fds[0]);
  return wait_child(pid);
}

}  // namespace rel
