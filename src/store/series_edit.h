#pragma once
// Removing dates of a repeating event, whichever of its VEVENTs shows the
// date: the series (RRULE or RDATE, no RECURRENCE-ID) or an override of one
// of its dates (same UID, RECURRENCE-ID naming the date), which with
// RANGE=THISANDFUTURE also stands for every later date. Like edit.h, each
// operation keeps every other byte of the calendar, keeps EventsTable in
// step, marks the calendar changed and throws on a broken precondition.
#include "ical/component.h"
#include "store/event_data.h"
#include "store/occurrences.h"
#include "store/view_settings.h"

namespace mobrin {

// The series `record` belongs to in its calendar: the first VEVENT with its
// UID, no RECURRENCE-ID and an RRULE or RDATE (`record`'s own component for
// a series); null when there is none.
ical::ComponentPtr series_of(const EventData& record);
// Whether `record` is an override of one date of a series in its calendar.
bool is_series_override(const EventData& record);

// Leaves the date `shown` (an occurrence of `record` in a view with
// `settings`) out of the series, so that no other date comes back:
// - a date of the series, or a later date a THISANDFUTURE override stands
//   for: an EXDATE of its original date on the series;
// - the date of an override: an EXDATE of the date it names, and the
//   override removed; a THISANDFUTURE one instead moves on to name the next
//   date it stands for (its start and end moved alike), so that the later
//   dates stay as they were; it goes when no such date follows within ten
//   years.
void remove_series_date(const EventDataPtr& record, const Occurrence& shown,
                        const ViewSettings& settings);

// Removes every VEVENT of `record`'s UID in its calendar (the series and all
// its overrides) and their records from EventsTable; each record keeps its
// detached component. An event without a UID goes alone.
void delete_whole_series(const EventDataPtr& record);

}  // namespace mobrin
