#pragma once
// The start-up side of the settings: the popup text for a file that cannot
// be loaded, making Configs from the loaded file with the `icspath` default,
// and the settings read once at start-up for the month windows.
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

// The `currentdaycolor` setting as read once at start-up; shades the current
// day of every month window.
extern Value CurrentDayColor;
void read_current_day_color();

}  // namespace mobrin
