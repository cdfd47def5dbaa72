#pragma once
// Export from the windows: Tk's save dialog picks the file, and the events
// go there as one iCalendar file (see store/export_events.h).
#include <optional>
#include <string>
#include <vector>

#include "store/export_events.h"

namespace mobrin {

// Asks over `parent` for a file and writes to it the events of the loaded
// calendars `calendars` (all of them, or with `range` those with a date in
// it). Returns the path written, "" when the user cancelled. A failed
// write shows an error box and returns "" with any earlier file untouched.
std::string export_with_save_dialog(const std::string& parent, const std::vector<std::string>& calendars,
                                    const std::optional<ExportRange>& range = std::nullopt);

// The name the save dialog offers: the calendar's for one, else
// "calendars.ics".
std::string suggested_export_name(const std::vector<std::string>& calendars);

}  // namespace mobrin
