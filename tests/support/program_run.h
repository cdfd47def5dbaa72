#pragma once
// Runs the real program binary as a child process for end-to-end tests:
// chosen working directory, stdout and stderr kept in files, exit status
// awaited with a time limit.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class ProgramRun {
 public:
  // Starts `program` (argv[0] exactly as given, so a relative path stays
  // relative) in `workdir`, with `args` after it. Output goes to files in
  // `output_dir`. The environment variables named in `unset_env` are removed
  // for the child and those in `set_env` set.
  ProgramRun(const std::string& program, const std::filesystem::path& workdir,
             const std::filesystem::path& output_dir,
             const std::vector<std::string>& unset_env = {},
             const std::vector<std::string>& args = {},
             const std::vector<std::pair<std::string, std::string>>& set_env = {});
  // Kills the child when it is still running.
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // The exit status once the child ended within `timeout_ms`, else nullopt.
  // A child ended by a signal reports 128 + the signal number.
  std::optional<int> wait_exit(int timeout_ms);
  bool running();
  std::string out() const;  // all of its standard output so far
  std::string err() const;  // all of its error stream so far
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path out_path_, err_path_;
};

// A fresh temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes an install folder: `binary` copied as "mobrin" plus the shipped data
// from `data_dir` (settings file unless `with_settings` is false, icons,
// docetc) and an empty Calendars folder. The copied settings have the four
// views of real calendars (expandrepeats, spandays, localzones, showtimes)
// turned off.
void make_install_folder(const std::filesystem::path& dir, const std::filesystem::path& binary,
                         const std::filesystem::path& data_dir, bool with_settings = true);

}  // namespace testsupport
