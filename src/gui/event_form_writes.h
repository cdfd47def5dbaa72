#pragma once
// Where the full event form writes: a new event filed into its calendar, or
// a stored event given a changed component in place of its old one, each
// as one StoreEdit; then the VTIMEZONE of a zone written by TZID goes into
// the calendar. Throws, changing nothing, for an unknown calendar or a
// record not in its calendar.
#include <string>

#include "ical/component.h"
#include "store/event_data.h"
#include "store/store_edit.h"

namespace mobrin {

// `record` (its calendar set; its uid is the component's) becomes the
// stored record of `vevent`, at the end of its calendar.
void write_added_event(const EventDataPtr& record, ical::ComponentPtr vevent, const std::string& zone);
// The stored `record`'s component gives way to `vevent`, in its place.
void write_replaced_event(const EventDataPtr& record, ical::ComponentPtr vevent,
                          const std::string& zone);

// The edits of one change of a repeating event `record`, all or none, as
// one undo step; throws, changing nothing, when one cannot be made.
void write_series_edits(const EventDataPtr& record, const std::vector<StoreEdit>& edits,
                        const std::string& zone);

}  // namespace mobrin
