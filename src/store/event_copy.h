#pragma once
// A copy of an event as the user's own new event on another day: what Paste
// and a Control-drag make. It keeps what makes it the same appointment
// (its times moved, zone, location, texts, categories, alarms and any
// other property of its own) and drops what ties it to the original: UID,
// RECURRENCE-ID, repeat rules and dates, attendees and organizer (a pasted
// invitation is the user's own event).
#include <string>

#include "ical/component.h"
#include "store/edate.h"
#include "store/event_fields.h"

namespace mobrin {

// `fields` with its start moved to `day`, the same time of day, and its end
// moved alike, so that the length stays.
EventFields fields_moved_to(const EventFields& fields, const Edate& day);

// A new VEVENT from `source`: the properties named above dropped, UID
// `uid`, new DTSTAMP, CREATED and LAST-MODIFIED, SEQUENCE gone, and then
// `fields` (normally fields_moved_to(read_fields(source), day), perhaps
// edited in a form) written as apply_fields writes them. Throws
// std::invalid_argument when fields_error(fields) names a fault.
ical::ComponentPtr pasted_copy(const ical::Component& source, const EventFields& fields, const std::string& uid);

}  // namespace mobrin
