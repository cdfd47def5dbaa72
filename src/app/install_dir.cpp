/*
 * Finds the program file and the folders that depend on it. program_path turns argv[0] into an
 * absolute path, given an absolute start folder; fetchMyInstallDir drops the file name from it,
 * and settings_folder chooses between install and start folder by platform.
 */
#include "app/install_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace mobrin {

std::string MYDIR;

namespace fs = std::filesystem;

namespace {

// The file the shell ran for a bare command name: the first executable
// `name` in a PATH folder. Empty when none is found.
fs::path search_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string_view rest(path);
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // An empty PATH entry, as in "/a::/b", means the current folder.
    const fs::path candidate = fs::path(dir.empty() ? "." : std::string(dir)) / name;
    std::error_code ec;
    // Folders can carry the execute bit too, so the regular-file test is needed as well.
    if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

fs::path program_path(const std::string& argv0, const fs::path& start_dir) {
  fs::path p = argv0;
  if (argv0.empty()) {
    std::error_code ec;
    p = fs::read_symlink("/proc/self/exe", ec);
  } else if (argv0.find('/') == std::string::npos) {
    if (fs::path found = search_path(argv0); !found.empty()) p = found;
  }
  // Also covers a match from a relative PATH entry, and a bare name that PATH did not yield, which
  // is then taken from the start folder.
  if (p.is_relative()) p = start_dir / p;
  return p.lexically_normal();
}

fs::path fetchMyInstallDir(const fs::path& program_file) {
  return fs::absolute(program_file).lexically_normal().parent_path();
}

fs::path settings_folder(const fs::path& install_dir, const fs::path& start_dir) {
#ifdef __APPLE__
  (void)install_dir;
  return start_dir;
#else
  (void)start_dir;
  return install_dir;
#endif
}

}  // namespace mobrin
