#pragma once
// Runs `mobrin --agenda` in a fresh install folder holding the given
// calendar files and a settings file with the four views switched as asked.
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace agendatest {

namespace fs = std::filesystem;

struct AgendaResult {
  int status = -1;
  std::string out, err;
};

// tests/agenda/fixtures/<name>
fs::path fixture(const std::string& name);

class AgendaFolder {
 public:
  // `views_on`: expandrepeats, spandays, localzones and showtimes all true,
  // else all false.
  explicit AgendaFolder(bool views_on = true);
  // Replaces the settings file's text.
  void settings(const std::string& yaml);
  // Copies `file` into Calendars, as `as` when given.
  void add(const fs::path& file, const std::string& as = "");
  void clear_calendars();
  // Runs the program with `args` after "--agenda" in the zone `tz`.
  AgendaResult run(const std::vector<std::string>& args, const std::string& tz) const;
  const fs::path& path() const { return dir_.path(); }

 private:
  testsupport::TempDir dir_;
};

// Runs `argv` (argv[0] the program path) in the zone `tz` with standard
// input from `in` (may be empty: none) and its output in the two files;
// returns the exit status. Throws when it runs for over `limit_s` seconds.
int run_process(const std::vector<std::string>& argv, const std::string& tz, const fs::path& in,
                const fs::path& out, const fs::path& err, int limit_s = 60);

// Settings text with the four views switched on or off.
std::string view_settings_yaml(bool on);

}  // namespace agendatest
