#pragma once
// Removing or changing an event the user reached through one of its shown
// dates: the series as a whole, or, for a repeating event, only that date.
#include <string>

#include "store/edate.h"
#include "store/event_data.h"
#include "store/event_fields.h"

namespace mobrin {

// Whether a change of `record` asks which of its dates it takes: a date of
// a shown series, or one shown by an override of one of its dates.
bool asks_series_scope(const EventData& record);

// The form's change of `record`, opened on its date `date` (the form showed
// series_update.h's fields_shown, and gave `after`), once the user said
// which dates it takes: only this date, this and later dates, or the whole
// series, as one undo step. False, with the reason told over `parent` when
// there is one, when nothing changed (cancelled, or refused).
bool update_series_as_asked(const std::string& parent, const Edate& date, const EventDataPtr& record,
                            const EventFields& after);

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
