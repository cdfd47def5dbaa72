#pragma once
// `mobrin --export FROM TO FILE`: every calendar's events with a date in
// the range written to FILE as one iCalendar file, with no window.
#include <string>
#include <vector>

namespace mobrin {

// Runs --export for the arguments after it in the install folder
// `install_dir` (absolute); a relative FILE is taken from `start_dir`, the
// folder the command was started in. Returns 0 after writing (one line on
// standard output says how many events), 2 for wrong arguments or when the
// importexport setting is off (as for an unknown option), 1 when the
// calendars cannot be loaded or FILE cannot be written.
int run_export(const std::string& install_dir, const std::string& start_dir, const std::vector<std::string>& args);

// Whether the settings of `install_dir` turn importexport on. Loads and
// installs them; false when they cannot be read.
bool importexport_enabled(const std::string& install_dir);

}  // namespace mobrin
