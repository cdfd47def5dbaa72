// A pasted copy of an event. Stand-in for the store's own implementation of
// event_copy.h on the main line, which replaces this file when merged.
#include "store/event_copy.h"

#include <stdexcept>

#include "ical/text.h"
#include "store/civil_time.h"
#include "store/identifiers.h"

namespace mobrin {

EventFields fields_moved_to(const EventFields& fields, const Edate& day) {
  EventFields out = fields;
  const std::int64_t shift = day_number(day) - day_number(fields.start.date);
  out.start.date = day;
  out.end.date = civil_from_days(day_number(fields.end.date) + shift);
  return out;
}

ical::ComponentPtr pasted_copy(const ical::Component& source, const EventFields& fields,
                               const std::string& uid) {
  if (const auto why = fields_error(fields)) throw std::invalid_argument(*why);
  auto copy = std::make_shared<ical::Component>(source);
  for (const char* name : {"UID", "RECURRENCE-ID", "RRULE", "RDATE", "EXDATE", "EXRULE", "ATTENDEE",
                           "ORGANIZER", "SEQUENCE", "DTSTAMP", "CREATED", "LAST-MODIFIED"})
    copy->remove_all(name);
  const std::string stamp = icalendar_utc_datetime_now();
  copy->add(ical::Property("UID", "", ical::text_escape(uid)));
  copy->add(ical::Property("DTSTAMP", "", stamp));
  copy->add(ical::Property("CREATED", "", stamp));
  copy->add(ical::Property("LAST-MODIFIED", "", stamp));
  EventFields after = fields;
  after.rrule.reset();  // a copy is a single event
  apply_fields(*copy, read_fields(*copy), after);
  return copy;
}

}  // namespace mobrin
