#pragma once
// The command-line options, handled before Tk starts: each one does its
// work on the console and ends the process, so none needs a display. A
// plain `mobrin` (no arguments) starts the calendar as usual.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace mobrin {

// Carries out the options in `args` (argv without argv[0]). Returns the exit
// status when the process should end now: 0 after an option's work, 2 after
// a usage error (one error line and a hint on `err`). nullopt when `args` is
// empty and the program should start. `install_dir` is the folder the help
// text names.
std::optional<int> run_command_line(const std::vector<std::string>& args,
                                    const std::string& install_dir, std::ostream& out,
                                    std::ostream& err);

// The --help text.
std::string usage_text(const std::string& install_dir);

}  // namespace mobrin
