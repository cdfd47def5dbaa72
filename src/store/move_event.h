#pragma once
// Moving an event by whole days, as dragging it to another day does: the
// edits for the store's one door (store_edit.h), built but not applied, so
// that a caller applies all of them or, when building throws, none. Every
// edit keeps each property it does not move byte for byte.
#include <stdexcept>
#include <string>
#include <vector>

#include "ical/datetime.h"
#include "store/edate.h"
#include "store/event_data.h"
#include "store/store_edit.h"

namespace mobrin {

// A move the store will not make, with a message for the user.
class MoveRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `record`'s own event `days` days later (earlier when negative): start and
// end moved alike, so its time of day and length stay; UID kept, SEQUENCE
// up by one, DTSTAMP and LAST-MODIFIED now, DURATION kept when written so.
// For an override of a series date this moves that date alone.
StoreEdit moved_event(const EventDataPtr& record, int days);

// A new event in `record`'s calendar: a copy of `record`'s event `days`
// days later with a new UID, as Paste makes it (no repeats, no RECURRENCE-ID).
// With `instance` (one date of the series `record`, in the form of its
// DTSTART) the copy is of that date.
StoreEdit copied_event(const EventDataPtr& record, int days, const ical::DateTimeValue* instance = nullptr);

// One date of the series `series` (a record whose component repeats) moved
// `days` days: a new override of the same UID, the series' VEVENT without
// RRULE, RDATE, EXDATE and EXRULE, whose RECURRENCE-ID is `instance` (that
// date's start in the form of the series' DTSTART, with its parameters)
// and whose start and end are that date's moved.
StoreEdit moved_series_date(const EventDataPtr& series, const ical::DateTimeValue& instance, int days);

// Every date of the series `record` belongs to (its own, or the one it
// overrides a date of) moved `days` days: the series' DTSTART and DTEND,
// its EXDATE and RDATE dates and its rule's UNTIL, and each override's
// RECURRENCE-ID, DTSTART and DTEND. Throws MoveRefused when moving the start
// would not move the dates: a rule naming its days (BYDAY, BYMONTHDAY...)
// other than a daily or weekly rule by weekdays moved by whole weeks, or
// RDATE periods.
std::vector<StoreEdit> moved_series(const EventDataPtr& record, int days);

}  // namespace mobrin
