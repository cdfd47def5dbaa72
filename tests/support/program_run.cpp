/*
 * Starts a child with fork and exec, sends its output to two files and polls for its end, and
 * prepares the temporary and install folders such a child runs in. The exit status is collected
 * once and cached in status_, which wait_exit(), running() and the destructor share. The output
 * files can be read while the child still runs.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/files.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

ProgramRun::ProgramRun(const std::string& program, const fs::path& workdir,
                       const fs::path& output_dir, const std::vector<std::string>& unset_env,
                       const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& set_env)
    : out_path_(output_dir / "stdout.txt"), err_path_(output_dir / "stderr.txt") {
  const std::string out = out_path_.string(), err = err_path_.string(), dir = workdir.string();
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  // execv needs a null pointer after the last argument; the others point into words, which must
  // stay unchanged until then.
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Opened before chdir, so a relative output folder counts from the parent's directory, while a
    // relative program path counts from workdir.
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stdio buffers copied from the parent. Status 126 means the
    // setup failed, 127 below that execv did.
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0) _exit(126);
    // Removal comes first, so a name in both lists ends up set.
    for (const auto& name : unset_env) unsetenv(name.c_str());
    for (const auto& [name, value] : set_env) setenv(name.c_str(), value.c_str(), 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
}

ProgramRun::~ProgramRun() {
  // running() also reaps a child that has ended, so the signal cannot hit a reused process id.
  if (running()) {
    kill(pid_, SIGKILL);
    wait_exit(5000);
  }
}

std::optional<int> ProgramRun::wait_exit(int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Once reaped, the child cannot be waited for again, so later calls return the cached status.
  while (!status_) {
    int st = 0;
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // A child killed by SIGKILL (9) reports 137.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    // Checked after waitpid, so a timeout of 0 still polls once.
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

bool ProgramRun::running() { return pid_ > 0 && !wait_exit(0); }

std::string ProgramRun::out() const { return read_all(out_path_); }
std::string ProgramRun::err() const { return read_all(err_path_); }

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "mobrin-test-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's in tmpl.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restore write access first so read-only test folders can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  // The iterator above visits only what is inside path_, not the folder itself.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void make_install_folder(const fs::path& dir, const fs::path& binary, const fs::path& data,
                         bool with_settings) {
  fs::create_directories(dir / "Calendars");
  // Throws when the target exists, so dir must not already hold a program.
  fs::copy_file(binary, dir / "mobrin");
  fs::copy(data / "icons", dir / "icons", fs::copy_options::recursive);
  fs::copy(data / "docetc", dir / "docetc", fs::copy_options::recursive);
  if (!with_settings) return;
  // The shipped views of real calendars are turned off, so that tests see
  // every event on its DTSTART date as written unless they turn them on.
  std::string text = slurp(data / "mobrin_configs.yaml");
  for (const char* key : {"expandrepeats", "spandays", "localzones", "showtimes"}) {
    // The leading newline ties the key to the start of a line: "\nspandays: true" becomes
    // "\nspandays: false", and a setting with other text stays as shipped.
    const std::string on = std::string("\n") + key + ": true";
    const std::size_t at = text.find(on);
    if (at != std::string::npos) text.replace(at, on.size(), std::string("\n") + key + ": false");
  }
  // The week and names as they were before they followed the machine's
  // locale, so that a test sees the same grid wherever it runs.
  for (const auto& [from, to] : {std::pair{"\nweekstart: locale", "\nweekstart: sunday"},
                                 std::pair{"\nlocalnames: true", "\nlocalnames: false"}}) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, std::string(from).size(), to);
  }
  spit(dir / "mobrin_configs.yaml", text);
}

}  // namespace testsupport
