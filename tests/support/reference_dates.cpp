/*
 * Writes the calendar to a temporary folder, runs the Python reference script on it with the two
 * dates, and returns each non-empty line it printed as one string.
 */
#include "support/reference_dates.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/files.h"
#include "support/program_run.h"

namespace testsupport {

std::vector<std::string> reference_dates(const std::string& calendar_text, const std::string& first,
                                         const std::string& last) {
  TempDir dir;
  const std::filesystem::path file = dir.path() / "calendar.ics";
  spit(file, calendar_text);
  const std::string script = std::string(MOBRIN_SOURCE_DIR) + "/tests/support/reference_dates.py";
  // Debian's libraries belong to /usr/bin/python3, whatever python3 PATH names.
  ProgramRun run("/usr/bin/python3", dir.path(), dir.path(), {}, {script, file.string(), first, last},
                 {{"TZ", "UTC"}});
  const std::optional<int> status = run.wait_exit(60000);
  // An empty optional differs from 0 too, so a run without an exit status also fails the test.
  // EXPECT_EQ does not return, so whatever was printed is still collected below.
  EXPECT_EQ(status, std::optional<int>(0)) << run.err();
  std::vector<std::string> lines;
  std::istringstream out(run.out());
  for (std::string line; std::getline(out, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace testsupport
