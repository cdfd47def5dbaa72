#include "store/event_copy.h"

#include <stdexcept>

#include "ical/text.h"
#include "store/civil_time.h"
#include "store/identifiers.h"

namespace mobrin {

EventFields fields_moved_to(const EventFields& fields, const Edate& day) {
  const std::int64_t shift = day_number(day) - day_number(fields.start.date);
  EventFields moved = fields;
  moved.start.date = day;
  moved.end.date = civil_from_days(day_number(fields.end.date) + shift);
  return moved;
}

ical::ComponentPtr pasted_copy(const ical::Component& source, const EventFields& fields, const std::string& uid) {
  if (auto error = fields_error(fields)) throw std::invalid_argument(*error);
  auto copy = std::make_shared<ical::Component>(source);
  // What ties it to the original, or to the original's organizer.
  for (const char* name : {"UID", "RECURRENCE-ID", "RRULE", "RDATE", "EXDATE", "EXRULE", "ATTENDEE", "ORGANIZER",
                           "SEQUENCE", "DTSTAMP", "CREATED", "LAST-MODIFIED"})
    copy->remove_all(name);
  const std::string stamp = icalendar_utc_datetime_now();
  copy->add(ical::Property("UID", "", ical::text_escape(uid)));
  copy->add(ical::Property("DTSTAMP", "", stamp));
  copy->add(ical::Property("CREATED", "", stamp));
  copy->add(ical::Property("LAST-MODIFIED", "", stamp));
  EventFields wanted = fields;
  wanted.rrule.reset();  // a copy is one event; its repeats were the original's
  // Until the deep copy below, the copy's alarms are the original's own
  // components, as `fields` lists them: one the form dropped goes.
  apply_fields(*copy, read_fields(*copy), wanted);
  copy->remove_all("SEQUENCE");  // a new event starts its versions afresh
  return ical::deep_copy(*copy);
}

}  // namespace mobrin
