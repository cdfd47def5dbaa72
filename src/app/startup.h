#pragma once
// The program's start-up and shutdown order, from the welcome line to the
// exit status. Start-up failures end in the start-up error popup (exit 1).
#include <string>
#include <vector>

#include "base/trace.h"

namespace mobrin {

// The marker file that exists in the install folder while the program runs.
inline constexpr const char* MARKER_FILE = ".mobrin-is-active";

// The start-up error's text for calendars that failed to load.
std::string calendar_load_failure_text(const ErrorDetails& details);

// Makes a failure inside Tcl that it cannot go on from (memory run out,
// say) write its reason to the error stream and end the process with exit
// status 1 instead of an abort. run_program does this first.
void end_tcl_failures_with_status_one();

// Runs the whole program; returns the exit status (0 after the main window
// was closed). `argv0` locates the install folder. With `import_files`
// (absolute paths) the Import dialog comes first: after an import the main
// window opens on the first imported date, unless a main window of this
// install already runs (it shows the events by its live reload) or the
// user cancelled; then the program ends (status 0; 1 when a file could
// not be read).
int run_program(const char* argv0, const std::vector<std::string>& import_files = {});

}  // namespace mobrin
