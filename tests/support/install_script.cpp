/*
 * Runs the install script as a child process with its output in a temporary folder, and returns
 * the exit status with both output streams joined, stdout first. install_test_build() builds on
 * this by passing the test build's folder and turning a nonzero status into an exception.
 */
#include "support/install_script.h"

#include <stdexcept>
#include <vector>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace testsupport {

InstallResult run_install_script(const fs::path& dest, const fs::path& share,
                                 const fs::path& prebuilt, int timeout_ms,
                                 const std::vector<std::pair<std::string, std::string>>& set_env) {
  const fs::path source = MOBRIN_SOURCE_DIR;
  std::vector<std::string> args;
  if (!prebuilt.empty()) args = {"--prebuilt", prebuilt.string()};
  args.push_back(dest.string());
  TempDir logs;
  InstallResult result;
  {
    std::vector<std::pair<std::string, std::string>> env{{"XDG_DATA_HOME", share.string()}};
    // The child sets these in order, so an XDG_DATA_HOME in set_env overrides share.
    env.insert(env.end(), set_env.begin(), set_env.end());
    ProgramRun run((source / "scripts" / "install").string(), source, logs.path(), {"MOBRIN_HOME"},
                   args, env);
    // A timeout gives -1; leaving this block then kills the script before logs is removed.
    result.status = run.wait_exit(timeout_ms).value_or(-1);
    result.log = run.out() + run.err();
  }
  return result;
}

void install_test_build(const fs::path& dest) {
  const InstallResult r = run_install_script(dest, dest.parent_path() / "share",
                                             fs::path(MOBRIN_BUILD_DIR), 120000);
  if (r.status != 0)
    throw std::runtime_error("scripts/install failed (" + std::to_string(r.status) + "):\n" + r.log);
}

}  // namespace testsupport
