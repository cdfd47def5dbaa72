#pragma once
// Installs the program the way a user does: through the checkout's
// scripts/install, so the tests run what an install puts in place.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct InstallResult {
  int status = -1;   // the script's exit status
  std::string log;   // its standard output and error stream
};

// Runs scripts/install into `dest`, with the desktop entry and icons under
// `share` (XDG_DATA_HOME). With `prebuilt` set, installs that build folder's
// program as it is; without it, the script builds a release build first.
// `set_env` adds to (or replaces in) the script's environment.
InstallResult run_install_script(const std::filesystem::path& dest,
                                 const std::filesystem::path& share,
                                 const std::filesystem::path& prebuilt, int timeout_ms,
                                 const std::vector<std::pair<std::string, std::string>>& set_env = {});

// Installs this test build's program into `dest` (menu entry under
// `dest`/../share); throws std::runtime_error with the script's output when
// the install fails.
void install_test_build(const std::filesystem::path& dest);

}  // namespace testsupport
