// Mobrin: a personal desktop calendar over iCalendar files.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/export_command.h"
#include "app/install_dir.h"
#include "app/startup.h"
#include "build_info.h"

int main(int argc, char** argv) {
  const char* argv0 = argc > 0 ? argv[0] : nullptr;
  if (argc > 1) {
    std::error_code ec;
    const auto install_dir = mobrin::fetchMyInstallDir(
        mobrin::program_path(argv0 ? argv0 : "", std::filesystem::current_path(ec)));
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::filesystem::path start_dir = std::filesystem::current_path(ec);
    // Calendar files to import (a file manager's "Open with"), when the
    // settings allow it; else a word that is no option is a usage error.
    if (!args[0].starts_with("-") && mobrin::importexport_enabled(install_dir.string())) {
      std::vector<std::string> files;
      for (const std::string& a : args) files.push_back((start_dir / a).lexically_normal().string());
      return mobrin::run_program(argv0, files);
    }
    const mobrin::ProgramFacts facts{install_dir.string(), MOBRIN_BUILD_DESCRIPTION};
    if (auto status = mobrin::run_command_line(args, facts, std::cout, std::cerr))
      return *status;
  }
  return mobrin::run_program(argv0);
}
