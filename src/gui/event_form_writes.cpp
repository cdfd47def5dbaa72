// The full form's writes, in one place: they become the store's single door
// for edits (StoreEdit) once it is there, without the form changing.
#include "gui/event_form_writes.h"

#include <stdexcept>

#include "gui/window_updates.h"
#include "ical/datetime.h"
#include "store/builtin_vtimezone.h"
#include "store/event_texts.h"
#include "store/identifiers.h"
#include "store/queries.h"
#include "store/tables.h"

namespace mobrin {
namespace {

ical::Component& calendar_of(const EventData& record) {
  const ical::ComponentPtr* cal = CalendarsTable.find(record.calendar);
  if (!cal || !*cal) throw std::out_of_range("no calendar named " + record.calendar);
  return **cal;
}

Edate start_date_of(const ical::Component& vevent) {
  const ical::Property* dtstart = vevent.find("DTSTART");
  const auto start = dtstart ? ical::parse_date_or_datetime(dtstart->value()) : std::nullopt;
  if (!start) throw std::invalid_argument("the event has no usable DTSTART");
  return Edate::from_datetime(*start);
}

// The record's texts as a load would read them from its new component.
void take_texts(EventData& record, const ical::Component& vevent) {
  record.summary = loaded_text(vevent.find("SUMMARY"));
  record.description = loaded_text(vevent.find("DESCRIPTION"));
  const ical::Property* categories = vevent.find("CATEGORIES");
  record.category = categories ? first_list_value(categories->value()) : std::string();
}

void add_zone(ical::Component& calendar, const std::string& zone) {
  if (!zone.empty() && zone != "UTC") ensure_vtimezone(calendar, zone);
}

}  // namespace

void write_added_event(const EventDataPtr& record, ical::ComponentPtr vevent, const std::string& zone) {
  ical::Component& calendar = calendar_of(*record);
  const Edate filed = start_date_of(*vevent);
  add_zone(calendar, zone);
  calendar.add_child(vevent);
  CalendarsDirty.set(record->calendar, true);
  take_texts(*record, *vevent);
  record->veventobj = std::move(vevent);
  record->orderby = local_today();
  note_uid_in_use(record->uid);
  EventsTable[filed].set(record->uid, record);
  notify_windows(StoreChange::everything());
}

void write_replaced_event(const EventDataPtr& record, ical::ComponentPtr vevent,
                          const std::string& zone) {
  ical::Component& calendar = calendar_of(*record);
  const Edate filed = start_date_of(*vevent);
  const std::optional<Edate> filed_before = filed_date(*record);
  if (!record->veventobj || !calendar.replace_child(record->veventobj.get(), vevent))
    throw std::logic_error("event " + record->uid + " is not in calendar " + record->calendar);
  add_zone(calendar, zone);
  CalendarsDirty.set(record->calendar, true);
  take_texts(*record, *vevent);
  record->veventobj = std::move(vevent);
  // Filed under its start's date, which the change may have moved.
  if (filed_before && !(*filed_before == filed)) {
    auto day = EventsTable.find(*filed_before);
    if (day != EventsTable.end()) {
      day->second.erase(record->uid);
      if (day->second.empty()) EventsTable.erase(day);
    }
    EventsTable[filed].set(record->uid, record);
  }
  notify_windows(StoreChange::everything());
}

}  // namespace mobrin
