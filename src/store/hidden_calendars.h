#pragma once
// Calendars the user chose not to show. Their events stay in the tables
// (and are saved as ever); the windows, Find and the agenda leave them out.
// The choice is kept in the state file "calendars_state" beside the
// settings, one hidden calendar file name per line, so that the settings
// file stays the user's own.
#include <set>
#include <string>
#include <vector>

#include "store/occurrences.h"

namespace mobrin {

inline constexpr const char* CALENDARS_STATE_FILE_NAME = "calendars_state";

// Where the state file lies (the settings folder) and reads it: a missing
// file hides nothing; lines are taken as they are but for a CR before the
// LF, and empty ones are skipped. An empty `folder` forgets every choice
// and keeps none. Throws a StoreError when the file is there but cannot be
// read (nothing is hidden then).
void load_hidden_calendars(const std::string& folder);

// Whether the calendarswindow setting is on (false when missing): only
// then is a calendar ever hidden.
bool calendars_window_enabled();
// Start-up's step: the choices of the state file in `settings_folder` when
// the setting is on, else none. A state file that cannot be read writes a
// warning line and hides nothing.
void start_hidden_calendars(const std::string& settings_folder);

bool calendar_hidden(const std::string& key);
bool any_calendar_hidden();
// Of the calendar file names `names`, those not hidden, in their order.
std::vector<std::string> shown_calendars(std::vector<std::string> names);
const std::set<std::string>& hidden_calendars();

// Takes the occurrences of hidden calendars out of `days`.
void leave_out_hidden(std::vector<DayOccurrences>& days);
void leave_out_hidden(std::vector<Occurrence>& occurrences);

// Hides or shows calendar `key` and writes the state file (through a
// temporary file renamed into place). Throws a StoreError when it cannot
// be written, and then the choice is not changed.
void set_calendar_hidden(const std::string& key, bool hidden);

}  // namespace mobrin
