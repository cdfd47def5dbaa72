#pragma once
// The start-up side of the settings: the popup text for a file that cannot
// be loaded, and making Configs from the loaded file with the `icspath`
// default.
#include <string>

#include "base/value.h"
#include "config/settings_file.h"

namespace mobrin {

// The text of the start-up error popup for a settings file that failed to
// load, ending with the failure's location and "kind: message".
std::string settings_failure_message(const SettingsError& error);

// Makes Configs wrap `loaded` (empty default, warnings on), then replaces a
// missing, empty or empty-text `icspath` with "Calendars".
void install_settings(Value loaded);

}  // namespace mobrin
