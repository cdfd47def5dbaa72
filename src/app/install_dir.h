#pragma once
// Where the program is installed: the folder of the program path given as
// argv[0], made absolute against the working directory at start. The
// settings file, icons, docetc and the default Calendars folder lie there.
#include <filesystem>
#include <string>

namespace mobrin {

// The install folder, absolute; set once at start-up.
extern std::string MYDIR;

// The program file as an absolute path: `argv0` made absolute against
// `start_dir`; a bare name (no slash, found by the shell through PATH) is
// looked up in PATH first; an empty one falls back to /proc/self/exe.
std::filesystem::path program_path(const std::string& argv0, const std::filesystem::path& start_dir);

// The folder part of the absolute path of `program_file`.
std::filesystem::path fetchMyInstallDir(const std::filesystem::path& program_file);

// The folder the settings file is read from: the install folder, except in
// a packaged macOS application, where it is the working directory at start.
std::filesystem::path settings_folder(const std::filesystem::path& install_dir,
                                      const std::filesystem::path& start_dir);

}  // namespace mobrin
