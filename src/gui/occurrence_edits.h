#pragma once
// Removing or changing an event the user reached through one of its shown
// dates: the series as a whole, or, for a repeating event, only that date.
#include <string>

#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

// Removes `record`, shown on `date`, and tells every window. For a date of
// a shown series (the series' own or one an override of it shows) it first
// asks (over `parent`) whether only that date goes (see remove_series_date)
// or the whole series with every override. `action` names what the user
// chose ("Delete", "Cut"). False when the user cancelled: nothing changed.
// Once removed, the windows show the delete notice (with the undo setting).
bool remove_shown(const std::string& parent, const Edate& date, const EventDataPtr& record,
                  const char* action);

// Sets the texts of `record`, shown on `date`, from `widgetdata` (the whole
// series for a repeating event) and tells every window.
void update_shown(const Edate& date, const EventDataPtr& record, const EventData& widgetdata);

}  // namespace mobrin
