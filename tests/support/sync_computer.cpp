/*
 * Sets up one folder as a sync client of its own and drives vdirsyncer from it. The constructor
 * cuts the ini block out of the user guide and swaps five example values for this folder's paths
 * and the server's data; an example that is not found makes it throw. sync() then works from the
 * written file and puts a discovery in front until one has succeeded.
 */
#include "support/sync_computer.h"

#include <sys/stat.h>

#include <stdexcept>

#include "support/files.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

constexpr std::string_view CONFIG_MARK = "<!-- sync-config:";
constexpr int SYNC_TIMEOUT_MS = 120000;

// The guide's example values, each replaced by this computer's own.
void replace_once(std::string& text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos)
    throw std::runtime_error("the guide's sync configuration has no " + from);
  text.replace(at, from.size(), to);
}

}  // namespace

std::string guide_sync_config(const fs::path& guide) {
  const std::string text = slurp(guide);
  const auto mark = text.find(CONFIG_MARK);
  if (mark == std::string::npos) throw std::runtime_error("no sync configuration in the guide");
  const auto open = text.find("```ini\n", mark);
  // When no opening fence was found, this search starts at npos and finds nothing either, so both
  // results can be checked together.
  const auto close = text.find("\n```", open);
  if (open == std::string::npos || close == std::string::npos)
    throw std::runtime_error("the guide's sync configuration is not a fenced block");
  // The opening fence with its newline is 7 characters long.
  const auto start = open + 7;
  // `close` is the newline before the closing fence, and the + 1 keeps it: with start 17 and close
  // 22 the block is 6 characters, five of text and the newline.
  return text.substr(start, close + 1 - start);
}

SyncComputer::SyncComputer(const fs::path& dir, const fs::path& guide,
                           const std::string& calendar_url, const std::string& user,
                           const std::string& password, const std::string& calendar_file)
    : dir_(dir), calendar_file_(calendar_file) {
  // This also creates dir_ itself, which the password file below needs.
  fs::create_directories(install_dir() / "Calendars");
  const fs::path password_file = dir_ / "password";
  spit(password_file, password + "\n");
  chmod(password_file.c_str(), 0600);

  std::string text = guide_sync_config(guide);
  replace_once(text, "\"~/.local/share/vdirsyncer/status/\"", "\"" + (dir_ / "status").string() + "/\"");
  replace_once(text, "\"~/.local/share/mobrin/Calendars/Work.ics\"", "\"" + calendar().string() + "\"");
  replace_once(text, "\"https://dav.example.org/alice/work/\"", "\"" + calendar_url + "\"");
  // The quotes belong to the search text, so the same name inside a longer quoted value does not
  // match.
  replace_once(text, "\"alice\"", "\"" + user + "\"");
  replace_once(text, "\"~/.config/vdirsyncer/mobrin-password\"", "\"" + password_file.string() + "\"");
  spit(config(), text);
}

CommandResult SyncComputer::sync() {
  if (!discovered_) {
    const CommandResult d =
        run_command({"vdirsyncer", "-c", config().string(), "discover"}, SYNC_TIMEOUT_MS,
                    "y\n");  // a new computer has no calendar file yet: make it
    // The failure is returned as the result, and discovered_ stays false, so the next call tries
    // the discovery again.
    if (d.status != 0) return d;
    discovered_ = true;
  }
  return run_command({"vdirsyncer", "-c", config().string(), "sync"}, SYNC_TIMEOUT_MS);
}

}  // namespace testsupport
