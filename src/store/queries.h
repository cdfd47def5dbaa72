#pragma once
// The questions the month windows, dialogs and quit ask of the store, so
// that none of them walks the tables or restates their order itself.
#include <string>
#include <vector>

#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

// The events filed under `date` in the order a day shows them: by calendar
// file name (code point order, so upper case first), then by orderby; equal
// ones keep the table's order (load order, then order of addition).
std::vector<EventDataPtr> events_on_day(const Edate& date);
// Whether any event is filed under `date`.
bool has_events_on(const Edate& date);
// The calendar file names, in load order.
std::vector<std::string> calendar_names();
// Whether any calendar was changed since it was loaded or last written.
bool any_calendar_unsaved();

}  // namespace mobrin
