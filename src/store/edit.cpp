/*
 * Turns edits of events into StoreEdit values and passes them to apply, which carries them out on
 * the store. An add builds a fresh component, a removal names the record, and a change works on a
 * copy of the component that then replaces the stored one. update_event_data and delete_event_data
 * first check that the record is the one stored under the given date; the shown-event functions
 * skip that check and leave the date unused. After an add or a full update the caller's texts are
 * put back into the record, so those lines must follow apply.
 */
#include "store/edit.h"

#include <stdexcept>

#include "ical/datetime.h"
#include "ical/text.h"
#include "store/backslash.h"
#include "store/identifiers.h"
#include "store/queries.h"
#include "store/store_edit.h"
#include "store/tables.h"

namespace mobrin {
namespace {

const ical::ComponentPtr& calendar_of(const EventData& record) {
  const ical::ComponentPtr* cal = CalendarsTable.find(record.calendar);
  if (!cal || !*cal) throw std::out_of_range("no calendar named " + record.calendar);
  return *cal;
}

// A copy of the record's component for an edit to change: the store
// never changes a stored component in place (the old one is the undo).
ical::ComponentPtr copy_of(const EventData& record) {
  if (!record.veventobj) throw std::logic_error("event " + record.uid + " has no component");
  // Called for its check alone: an unknown calendar throws before anything is copied.
  calendar_of(record);
  return std::make_shared<ical::Component>(*record.veventobj);
}

}  // namespace

void add_event_data(const Edate& edate, const EventDataPtr& widgetdata) {
  // A missing calendar throws here and a day that does not exist in the next step, both before the
  // UID is noted or the edit applied.
  calendar_of(*widgetdata);
  ical::ComponentPtr vevent = new_vevent(widgetdata->uid, widgetdata->summary, edate.to_datetime_date(),
                                         widgetdata->description, widgetdata->category);
  note_uid_in_use(widgetdata->uid);
  // Copied now because apply works on this same record and may set its texts from the component.
  const EventData typed = *widgetdata;
  apply(StoreEdit::add(widgetdata, vevent));
  widgetdata->summary = typed.summary;  // as typed, whatever the file form reads back as
  widgetdata->description = typed.description;
  widgetdata->category = typed.category;
  widgetdata->orderby = local_today();  // made today, in local time
}

void delete_event_data(const Edate& edate, const EventDataPtr& icsdata) {
  auto day = EventsTable.find(edate);
  const EventDataPtr* stored = day == EventsTable.end() ? nullptr : day->second.find(icsdata->uid);
  // The pointers are compared, not the contents: a different record with the same UID and date is
  // refused.
  if (!stored || *stored != icsdata)
    throw std::logic_error("event " + icsdata->uid + " is not stored under " + edate.as_string());
  apply(StoreEdit::remove(icsdata));
}

void update_event_data(const Edate& edate, const EventDataPtr& icsdata, const EventData& widgetdata) {
  auto day = EventsTable.find(edate);
  const EventDataPtr* stored = day == EventsTable.end() ? nullptr : day->second.find(icsdata->uid);
  if (!stored || *stored != icsdata)
    throw std::logic_error("event " + icsdata->uid + " is not stored under " + edate.as_string());
  update_shown_event(edate, icsdata, widgetdata);
}

void update_event_summary(const EventDataPtr& icsdata, const std::string& summary) {
  ical::ComponentPtr changed = copy_of(*icsdata);
  update_vevent_summary(*changed, summary);
  apply(StoreEdit::replace(icsdata, changed));
}

void delete_shown_event(const Edate&, const EventDataPtr& icsdata) { apply(StoreEdit::remove(icsdata)); }

void update_shown_event(const Edate&, const EventDataPtr& icsdata, const EventData& widgetdata) {
  ical::ComponentPtr changed = copy_of(*icsdata);
  update_vevent(*changed, widgetdata.summary, widgetdata.description, widgetdata.category);
  apply(StoreEdit::replace(icsdata, changed));
  // The texts as given: a stored one may differ from what its property
  // reads back as (a description's closing newline).
  icsdata->summary = widgetdata.summary;
  icsdata->description = widgetdata.description;
  icsdata->category = widgetdata.category;
}

void add_exdate(const EventDataPtr& icsdata, const ical::DateTimeValue& instance) {
  if (!icsdata->veventobj) throw std::logic_error("event " + icsdata->uid + " has no component");
  add_exdate(icsdata->calendar, *icsdata->veventobj, instance);
}

// Takes one date out of a repeating event by adding an EXDATE to a copy; earlier EXDATE lines
// stay. The clock fields of `instance` are written without conversion, so they must already be in
// DTSTART's zone.
void add_exdate(const std::string& calendar, ical::Component& vevent,
                const ical::DateTimeValue& instance) {
  const ical::ComponentPtr* cal = CalendarsTable.find(calendar);
  if (!cal || !*cal) throw std::out_of_range("no calendar named " + calendar);
  const ical::Property* dtstart = vevent.find("DTSTART");
  if (!dtstart) throw std::logic_error("an event of " + calendar + " has no DTSTART");
  const std::string_view start = dtstart->value();
  const bool utc = ical::is_utc(start);
  std::string value =
      instance.has_time ? ical::format_datetime(instance.year, instance.month, instance.day,
                                                instance.hour, instance.minute, instance.second)
                        : ical::format_date(instance.year, instance.month, instance.day);
  if (instance.has_time && utc) value += 'Z';
  auto changed = std::make_shared<ical::Component>(vevent);
  // EXDATE takes DTSTART's parameters so that both name a date in the same way: with
  // TZID=Europe/Paris and an instance of 9 March 2026 at 9:00 the value is 20260309T090000, and
  // with a UTC start it ends in Z.
  changed->add(ical::Property("EXDATE", std::string(dtstart->params()), value));
  apply(StoreEdit::replace(record_holding(calendar, vevent), changed));
}

ical::ComponentPtr new_vevent(const std::string& uid, const std::string& summary,
                              const std::optional<ical::DateTimeValue>& dtstart,
                              const std::string& description, const std::string& category) {
  const std::string today = icalendar_date_now();  // when no date is given
  const std::string stamp = icalendar_utc_datetime_now();  // DTSTAMP, CREATED, LAST-MODIFIED
  // Only the date of `dtstart` is used, so the new event is an all-day one even if a time was
  // given.
  const std::string date =
      dtstart ? ical::format_date(dtstart->year, dtstart->month, dtstart->day) : today;
  auto vevent = std::make_shared<ical::Component>("VEVENT");
  vevent->add(ical::Property("UID", "", ical::text_escape(uid)));
  // backslash_escape runs before text_escape here and in the update functions; the same order in
  // each keeps new and edited texts in one form.
  vevent->add(ical::Property("SUMMARY", "", ical::text_escape(backslash_escape(summary))));
  vevent->add(ical::Property("DTSTART", "VALUE=DATE", date));
  vevent->add(ical::Property("DTSTAMP", "", stamp));
  vevent->add(ical::Property("CREATED", "", stamp));
  vevent->add(ical::Property("LAST-MODIFIED", "", stamp));
  vevent->add(ical::Property("DESCRIPTION", "", ical::text_escape(backslash_escape(description))));
  vevent->add(ical::Property("CATEGORIES", "", ical::text_escape(category)));
  return vevent;
}

// Changes the component in place, so a stored event must come here as a copy, such as copy_of
// makes. UID, DTSTART and CREATED are left as they were.
void update_vevent(ical::Component& vevent, const std::string& summary,
                   const std::string& description, const std::string& category) {
  const std::string stamp = icalendar_utc_datetime_now();
  replace_vevent_property(vevent, "SUMMARY", ical::text_escape(backslash_escape(summary)));
  replace_vevent_property(vevent, "DESCRIPTION", ical::text_escape(backslash_escape(description)));
  replace_vevent_property(vevent, "CATEGORIES", ical::text_escape(category));
  replace_vevent_property(vevent, "DTSTAMP", stamp);
  replace_vevent_property(vevent, "LAST-MODIFIED", stamp);
}

void update_vevent_summary(ical::Component& vevent, const std::string& summary) {
  replace_vevent_property(vevent, "SUMMARY", ical::text_escape(backslash_escape(summary)));
  // DTSTAMP stays, as a summary edit always kept it; peers learn of the
  // change from LAST-MODIFIED.
  replace_vevent_property(vevent, "LAST-MODIFIED", icalendar_utc_datetime_now());
}

// Leaves one property of that name, however many there were before. The value must be escaped
// already, and the old parameters are lost unless given again in `params`.
void replace_vevent_property(ical::Component& vevent, const std::string& name,
                             const std::string& wire_value, const std::string& params) {
  if (vevent.has(name)) vevent.remove_all(name);
  vevent.add(ical::Property(name, params, wire_value));
}

}  // namespace mobrin
