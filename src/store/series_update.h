#pragma once
// Changing a repeating event from the form opened on one of its dates, in
// the three scopes a user is asked for: that date alone (an override of
// it), that date and every later one (the series split there, the later
// part changed), or the whole series. The edits are built, not applied, so
// that a caller applies all of them or none; every property the change
// does not touch keeps its bytes.
#include <string>
#include <vector>

#include "ical/datetime.h"
#include "store/event_data.h"
#include "store/event_fields.h"
#include "store/occurrences.h"
#include "store/store_edit.h"

namespace mobrin {

// The fields of the date of `series` (read_fields of a series) starting at
// `instance` (in the form of its DTSTART): the series' texts and length.
EventFields fields_of_date(const EventFields& series, const ical::DateTimeValue& instance);

// What the form shows for `record` on the date `shown`: a date of a series
// shows that date's times; an override its own.
EventFields fields_shown(const EventDataPtr& record, const Occurrence& shown);

// Only the date `shown` becomes `after` (the form's fields, which showed
// fields_shown): an override of that date (same UID, RECURRENCE-ID in the
// form of the series' DTSTART), or the override that already shows it
// changed. The repeat rule is no part of one date's change. Throws
// std::runtime_error, with a message for the user, for a date a
// this-and-later override stands for.
std::vector<StoreEdit> date_changed(const EventDataPtr& record, const Occurrence& shown, const EventFields& after);

// The whole series of `record` changed as the form changed its date
// `shown`: the series' start moves by the time the date's start moved (as
// a wall time of its zone), its length becomes the date's new one, and its
// texts, zone and repeat follow the form. Each EXDATE, RDATE, the rule's
// UNTIL (when the repeat is kept) and each override's RECURRENCE-ID moves by
// the same time and takes the new start's form, so that the same dates stay
// left out and overridden; the overrides keep their own fields. Throws
// std::runtime_error for dates it cannot move (RDATE periods).
std::vector<StoreEdit> series_changed(const EventDataPtr& record, const Occurrence& shown, const EventFields& after);

// The date `shown` and every later one changed: split_series there, then
// the later part (the new series of UID `new_uid`) changed as
// series_changed changes a series; from the series' first date, simply
// series_changed. A repeat left as it was keeps the later part's own rule
// (a COUNT counting the dates left).
std::vector<StoreEdit> later_dates_changed(const EventDataPtr& record, const Occurrence& shown,
                                           const EventFields& after, const std::string& new_uid);

}  // namespace mobrin
