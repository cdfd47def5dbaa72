#pragma once
// "This and later dates" of a repeating event: the series ends before one
// of its dates, and for a change of those dates a new series (a new UID,
// as the clients a user syncs with write it) takes them over.
#include <string>
#include <vector>

#include "store/event_data.h"
#include "store/occurrences.h"
#include "store/store_edit.h"

namespace mobrin {

// The edits, built and not applied, that leave out the date `shown` of the
// series `record` belongs to and every later one: the series' rule ends
// before it (an UNTIL in the form RFC 5545 asks: a date for an all-day
// series, UTC for one in a zone, local for a floating one; it takes a
// COUNT's place), its RDATE and EXDATE dates from then on go, and so do the
// overrides of those dates. From the series' first date, the whole series
// goes. Throws std::runtime_error when the series' zone is not known (no
// UNTIL could be written), std::logic_error when `record` is no date of a
// series.
std::vector<StoreEdit> series_ended_at(const EventDataPtr& record, const Occurrence& shown);
// Applies series_ended_at's edits.
void remove_series_from(const EventDataPtr& record, const Occurrence& shown);

// The edits, built and not applied, that split the series at the date
// `shown`: series_ended_at's, then a new series of UID `new_uid` starting
// on that date's start (the series' length kept), with the rule from there
// (a COUNT counts the dates left), the RDATEs and EXDATEs from then on, and
// copies of the overrides of those dates under the new UID. Empty when
// `shown` is the series' first date: there is nothing to split.
std::vector<StoreEdit> split_series(const EventDataPtr& record, const Occurrence& shown, const std::string& new_uid);

}  // namespace mobrin
