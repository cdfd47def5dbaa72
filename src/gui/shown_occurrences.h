#pragma once
// What the windows show on each day, asked of one OccurrenceIndex that is
// kept between page turns (a kept one answers a month in well under a
// millisecond; making one costs tens of milliseconds on a large store).
// The index takes in an edit of one event where it can; it is made again
// after any other store change and whenever the view settings read
// differently.
#include <optional>
#include <string>
#include <vector>

#include "store/edate.h"
#include "store/event_data.h"
#include "store/occurrences.h"
#include "store/view_settings.h"

namespace mobrin {

// The view settings as last read for the shown occurrences.
const ViewSettings& shown_settings();
// The occurrences of each day from `first` to `last`, both included.
std::vector<DayOccurrences> shown_days(const Edate& first, const Edate& last);
// The occurrences of one day, in display order.
std::vector<Occurrence> shown_on(const Edate& date);
// The occurrence of `record` shown on `date`, if any.
std::optional<Occurrence> shown_occurrence(const EventData& record, const Edate& date);
// The day the windows first show `record` on (see first_day_of), or its
// table date `filed` when that is the day or no day shows it.
Edate shown_first_day(const EventData& record, const Edate& filed);
// The day the windows next show `record` on, from `from` (see next_day_of),
// or its table date `filed` when no day shows it.
Edate shown_next_day(const EventData& record, const Edate& filed, const Edate& from);
// Whether a day shows `record` as one date of a series (repeats are shown
// and its event repeats): then deleting it asks which dates to remove.
bool shown_as_series(const EventData& record);
// Starts making the index on a thread of its own, and with it the
// occurrences from `first` to `last`, so that both are ready when the first
// window asks: start-up makes them on another core while it builds the main
// window. Until the next question or forget_shown_occurrences() the store
// must not change, as the thread reads it. Does nothing when the view
// settings need no index (a question reads the table) or the kept index
// serves.
void prepare_shown_occurrences(const Edate& first, const Edate& last);
// Forgets the kept index; the next question makes a new one.
void forget_shown_occurrences();
// After one event's edit in the store (see OccurrenceIndex::take_in): the
// kept index takes it in, or is forgotten when it cannot, so that a move or
// a delete on a large store costs a refill and not a new index.
void take_in_shown_occurrences(const std::string& calendar, const ical::Component* left,
                               const ical::Component* came);

// The part of a cell's text before the summary: "09:30 " with showtimes
// for a timed event on its first day, else empty.
std::string shown_prefix(const Occurrence& o, bool showtimes);

}  // namespace mobrin
