#pragma once
// Reading every calendar file of the calendars folder into the tables.
#include <string>
#include <string_view>
#include <vector>

#include "ical/component.h"
#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

// Names in `folder` (not its sub-folders) that end in ".ics", without dot
// files; the case of ".ics" is ignored only on Windows. Listing order.
// Throws a StoreError when the folder is missing, a file or unreadable.
std::vector<std::string> list_calendar_files(const std::string& folder);

// Fills CalendarsTable, CalendarsDirty (false) and EventsTable from every
// calendar file, with the "Parsing" and "loading" trace lines. The first
// failure ends the load and is thrown as a StoreError naming the file, and
// where it applies the line and the event.
void parse_ics_files();

// One calendar file's step of that load, from text already read: `path` is
// named in failures, `key` is the calendar's name in the tables.
// The record a load makes of one VEVENT of calendar `key`, and its table
// date, without filing it: for events that a later one with the same uid
// and date hides from EventsTable. Throws a StoreError as the load does.
EventDataPtr make_event_record(const std::string& key, const ical::ComponentPtr& vevent, Edate& date);

void load_calendar_text(const std::string& path, const std::string& key, std::string_view text);

}  // namespace mobrin
