#pragma once
// The settings and calendars loaded for a command-line option, with no
// window and no display: the same steps as the program's start-up, with
// failures written to the error stream instead of the start-up popup.
#include <string>

#include "store/load.h"

namespace mobrin {

// Loads the settings of the install folder `install_dir` (absolute), makes
// it the working folder, and loads every calendar for `use`. Returns 0 when
// all loaded, else 1 after writing the reason to the error stream (a
// calendar that cannot be read counts: a command over some calendars only
// would look complete).
int load_for_console(const std::string& install_dir, LoadFor use);

}  // namespace mobrin
