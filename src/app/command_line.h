#pragma once
// The command-line options, handled before Tk starts: each one does its
// work on the console and ends the process, so none needs a display. A
// plain `mobrin` (no arguments) starts the calendar as usual.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace mobrin {

// What the options may need to know about the running program.
struct ProgramFacts {
  std::string install_dir;  // the install folder, absolute
  std::string build;        // names the build, e.g. "1a2b3c4d5e (Release)"
};

// Carries out the options in `args` (argv without argv[0]). Returns the exit
// status when the process should end now: 0 after an option's work, 2 after
// a usage error (one error line and a hint on `err`). nullopt when `args` is
// empty and the program should start.
std::optional<int> run_command_line(const std::vector<std::string>& args, const ProgramFacts& facts,
                                    std::ostream& out, std::ostream& err);

// The --help text.
std::string usage_text(const ProgramFacts& facts);

}  // namespace mobrin
