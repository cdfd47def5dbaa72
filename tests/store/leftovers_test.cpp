// A save killed half-way leaves its hidden temporary file (".<name>.tmp<pid>")
// beside the calendar or the backup; the next start removes exactly those
// whose process is gone, and nothing else.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "store/leftovers.h"
#include "store_fixture.h"

using namespace mobrin;
using namespace storetest;

namespace {

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The pid of a process that has ended and been reaped.
pid_t ended_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

class LeftoversTest : public StoreTest {};

TEST_F(LeftoversTest, RemovesOnlyTheExactNamesOfEndedProcesses) {
  const std::string dead = std::to_string(ended_pid());
  const std::string alive = std::to_string(::getppid());  // the process that runs the tests
  const fs::path backups = calendars / "Backups";
  fs::create_directory(backups);
  const std::set<std::string> removed_here = {".work.ics.tmp" + dead, ".a b.ics.tmp" + dead};
  const std::set<std::string> kept_here = {
      "work.ics",
      ".work.ics.tmp" + alive,            // a running instance may be saving it now
      "work.ics.tmp" + dead,              // no leading dot: not ours
      ".work.txt.tmp" + dead,             // not a calendar's
      ".work.ics.tmp",                    // no pid
      ".work.ics.tmp" + dead + "x",       // more after the pid
      ".work.ics.tmp0" + dead,            // a pid does not start with 0
      ".work.ics.tmp-" + dead,
      "..ics.tmp" + dead,                 // a dot file's, which is never a calendar
      ".mobrin-is-active",
      "Backups",
  };
  const std::string backup = "date240305-time140709--work.ics";
  const std::set<std::string> removed_backups = {"." + backup + ".tmp" + dead};
  const std::set<std::string> kept_backups = {
      backup,
      "." + backup + ".tmp" + alive,
      ".date2403-time140709--work.ics.tmp" + dead,  // not a backup's name
      ".work.ics.tmp" + dead,                       // a calendar's name in Backups
  };
  for (const auto& n : removed_here) spit(calendars / n, "partial");
  for (const auto& n : kept_here)
    if (n != "Backups") spit(calendars / n, "keep");
  for (const auto& n : removed_backups) spit(backups / n, "partial");
  for (const auto& n : kept_backups) spit(backups / n, "keep");
  // A folder with a leftover's name is left alone.
  fs::create_directory(calendars / (".old.ics.tmp" + dead));

  const auto lines = traced([] { remove_leftover_temp_files(); });

  std::set<std::string> want_here = kept_here;
  want_here.insert(".old.ics.tmp" + dead);
  EXPECT_EQ(names_in(calendars), want_here);
  EXPECT_EQ(names_in(backups), kept_backups);
  std::set<std::string> want_lines;
  for (const auto& n : removed_here)
    want_lines.insert("removing leftover temporary file Calendars/" + n);
  for (const auto& n : removed_backups)
    want_lines.insert("removing leftover temporary file Calendars/Backups/" + n);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), want_lines);
  EXPECT_EQ(lines.size(), want_lines.size());
}

TEST_F(LeftoversTest, MissingFoldersAreNoFailure) {
  fs::remove_all(calendars);
  EXPECT_TRUE(traced([] { remove_leftover_temp_files(); }).empty());
  fs::create_directory(calendars);  // without Backups
  spit(calendars / (".a.ics.tmp" + std::to_string(ended_pid())), "partial");
  EXPECT_EQ(traced([] { remove_leftover_temp_files(); }).size(), 1u);
  EXPECT_TRUE(fs::is_empty(calendars));
}

}  // namespace
