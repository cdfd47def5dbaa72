/*
 * Lays out a throwaway folder with a link to the program, a settings file and a Calendars
 * directory, then starts the program as a child process and gathers its exit status and both
 * output streams. The constructor writes the first settings; later calls replace them or change
 * the calendars before a run. Each agenda run goes through run_process, which truncates the two
 * output files, so a result holds the text of one run only.
 */
#include "agenda/agenda_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/files.h"

namespace agendatest {

fs::path fixture(const std::string& name) {
  return fs::path(MOBRIN_SOURCE_DIR) / "tests" / "agenda" / "fixtures" / name;
}

std::string view_settings_yaml(bool on) {
  const std::string v = on ? "true" : "false";
  return "icspath: Calendars\nexpandrepeats: " + v + "\nspandays: " + v + "\nlocalzones: " + v +
         "\nshowtimes: " + v + "\n";
}

AgendaFolder::AgendaFolder(bool views_on) {
  fs::create_directories(path() / "Calendars");
  fs::create_symlink(MOBRIN_BINARY_PATH, path() / "mobrin");
  settings(view_settings_yaml(views_on));
}

void AgendaFolder::settings(const std::string& yaml) { testsupport::spit(path() / "mobrin_configs.yaml", yaml); }

void AgendaFolder::add(const fs::path& file, const std::string& as) {
  // An empty `as` keeps the file's own name; adding a second file under the same name replaces the
  // first.
  fs::copy_file(file, path() / "Calendars" / (as.empty() ? file.filename().string() : as),
                fs::copy_options::overwrite_existing);
}

void AgendaFolder::clear_calendars() {
  for (const auto& entry : fs::directory_iterator(path() / "Calendars")) fs::remove(entry.path());
}

int run_process(const std::vector<std::string>& args, const std::string& tz, const fs::path& in,
                const fs::path& out_path, const fs::path& err_path, int limit_s) {
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  // These pointers lead into `words`, which must stay unchanged until execv has used them.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string tz_setting = "TZ=" + tz, input = in.string(), out = out_path.string(),
                    err = err_path.string();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed redirection ends the child with 126 and a failed execv with 127, so the caller sees
    // a status, not an exception.
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    if (!input.empty()) {
      const int i = open(input.c_str(), O_RDONLY);
      if (i < 0 || dup2(i, 0) < 0) _exit(126);
    }
    // putenv keeps the pointer itself, so the string must live until execv.
    putenv(const_cast<char*>(tz_setting.c_str()));
    unsetenv("DISPLAY");  // the agenda needs none
    execv(argv[0], argv.data());
    _exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
  int st = 0;
  while (waitpid(pid, &st, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      // Reaps the killed child, so that no zombie is left behind.
      waitpid(pid, &st, 0);
      throw std::runtime_error(args[0] + " did not end within its time");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Death by a signal gives 128 plus its number: SIGABRT, 6, gives 134.
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

AgendaResult AgendaFolder::run(const std::vector<std::string>& args, const std::string& tz) const {
  std::vector<std::string> words{(path() / "mobrin").string(), "--agenda"};
  words.insert(words.end(), args.begin(), args.end());
  AgendaResult r;
  r.status = run_process(words, tz, {}, path() / "out.txt", path() / "err.txt");
  r.out = testsupport::slurp(path() / "out.txt");
  r.err = testsupport::slurp(path() / "err.txt");
  return r;
}

}  // namespace agendatest
