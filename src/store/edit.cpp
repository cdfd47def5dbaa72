#include "store/edit.h"

#include <stdexcept>

#include "ical/text.h"
#include "store/backslash.h"
#include "store/identifiers.h"
#include "store/queries.h"
#include "store/tables.h"

namespace mobrin {
namespace {

const ical::ComponentPtr& calendar_of(const EventData& record) {
  const ical::ComponentPtr* cal = CalendarsTable.find(record.calendar);
  if (!cal || !*cal) throw std::out_of_range("no calendar named " + record.calendar);
  return *cal;
}

void mark_changed(const std::string& calendar) { CalendarsDirty.set(calendar, true); }

// Where EventsTable holds this very record: `shown_on` when it is there,
// else its DTSTART's date, else nowhere.
std::optional<Edate> table_date(const Edate& shown_on, const EventData& record) {
  const auto day = EventsTable.find(shown_on);
  if (day != EventsTable.end())
    if (const EventDataPtr* stored = day->second.find(record.uid); stored && stored->get() == &record)
      return shown_on;
  return filed_date(record);
}

}  // namespace

void add_event_data(const Edate& edate, const EventDataPtr& widgetdata) {
  const ical::ComponentPtr& calendar = calendar_of(*widgetdata);
  ical::ComponentPtr vevent = new_vevent(widgetdata->uid, widgetdata->summary, edate.to_datetime_date(),
                                         widgetdata->description, widgetdata->category);
  calendar->add_child(vevent);
  mark_changed(widgetdata->calendar);
  widgetdata->veventobj = vevent;
  widgetdata->orderby = local_today();
  note_uid_in_use(widgetdata->uid);
  EventsTable[edate].set(widgetdata->uid, widgetdata);
}

void delete_event_data(const Edate& edate, const EventDataPtr& icsdata) {
  const ical::ComponentPtr& calendar = calendar_of(*icsdata);
  auto day = EventsTable.find(edate);
  const EventDataPtr* stored = day == EventsTable.end() ? nullptr : day->second.find(icsdata->uid);
  if (!stored || *stored != icsdata)
    throw std::logic_error("event " + icsdata->uid + " is not stored under " + edate.as_string());
  if (!icsdata->veventobj || !calendar->remove_child(icsdata->veventobj.get()))
    throw std::logic_error("event " + icsdata->uid + " is not in calendar " + icsdata->calendar);
  mark_changed(icsdata->calendar);
  day->second.erase(icsdata->uid);
  if (day->second.empty()) EventsTable.erase(day);
}

void update_event_data(const Edate& edate, const EventDataPtr& icsdata, const EventData& widgetdata) {
  auto day = EventsTable.find(edate);
  const EventDataPtr* stored = day == EventsTable.end() ? nullptr : day->second.find(icsdata->uid);
  if (!stored || *stored != icsdata)
    throw std::logic_error("event " + icsdata->uid + " is not stored under " + edate.as_string());
  if (!icsdata->veventobj) throw std::logic_error("event " + icsdata->uid + " has no component");
  calendar_of(*icsdata);  // the calendar must exist before anything changes
  update_vevent(*icsdata->veventobj, widgetdata.summary, widgetdata.description, widgetdata.category);
  mark_changed(icsdata->calendar);
  icsdata->summary = widgetdata.summary;
  icsdata->description = widgetdata.description;
  icsdata->category = widgetdata.category;
}

void update_event_summary(const EventDataPtr& icsdata, const std::string& summary) {
  if (!icsdata->veventobj) throw std::logic_error("event " + icsdata->uid + " has no component");
  calendar_of(*icsdata);
  update_vevent_summary(*icsdata->veventobj, summary);
  mark_changed(icsdata->calendar);
}

void delete_shown_event(const Edate& shown_on, const EventDataPtr& icsdata) {
  if (const auto filed = table_date(shown_on, *icsdata)) return delete_event_data(*filed, icsdata);
  const ical::ComponentPtr& calendar = calendar_of(*icsdata);
  if (!icsdata->veventobj || !calendar->remove_child(icsdata->veventobj.get()))
    throw std::logic_error("event " + icsdata->uid + " is not in calendar " + icsdata->calendar);
  mark_changed(icsdata->calendar);
}

void update_shown_event(const Edate& shown_on, const EventDataPtr& icsdata,
                        const EventData& widgetdata) {
  if (const auto filed = table_date(shown_on, *icsdata))
    return update_event_data(*filed, icsdata, widgetdata);
  if (!icsdata->veventobj) throw std::logic_error("event " + icsdata->uid + " has no component");
  calendar_of(*icsdata);
  update_vevent(*icsdata->veventobj, widgetdata.summary, widgetdata.description, widgetdata.category);
  mark_changed(icsdata->calendar);
  icsdata->summary = widgetdata.summary;
  icsdata->description = widgetdata.description;
  icsdata->category = widgetdata.category;
}

void add_exdate(const EventDataPtr& icsdata, const ical::DateTimeValue& instance) {
  if (!icsdata->veventobj) throw std::logic_error("event " + icsdata->uid + " has no component");
  add_exdate(icsdata->calendar, *icsdata->veventobj, instance);
}

void add_exdate(const std::string& calendar, ical::Component& vevent,
                const ical::DateTimeValue& instance) {
  if (!CalendarsTable.find(calendar)) throw std::out_of_range("no calendar named " + calendar);
  const ical::Property* dtstart = vevent.find("DTSTART");
  if (!dtstart) throw std::logic_error("an event of " + calendar + " has no DTSTART");
  const std::string_view start = dtstart->value();
  const bool utc = !start.empty() && (start.back() == 'Z' || start.back() == 'z');
  std::string value =
      instance.has_time ? ical::format_datetime(instance.year, instance.month, instance.day,
                                                instance.hour, instance.minute, instance.second)
                        : ical::format_date(instance.year, instance.month, instance.day);
  if (instance.has_time && utc) value += 'Z';
  vevent.add(ical::Property("EXDATE", std::string(dtstart->params()), value));
  mark_changed(calendar);
}

ical::ComponentPtr new_vevent(const std::string& uid, const std::string& summary,
                              const std::optional<ical::DateTimeValue>& dtstart,
                              const std::string& description, const std::string& category) {
  const std::string today = icalendar_date_now();  // when no date is given
  const std::string stamp = icalendar_utc_datetime_now();  // DTSTAMP, CREATED, LAST-MODIFIED
  const std::string date =
      dtstart ? ical::format_date(dtstart->year, dtstart->month, dtstart->day) : today;
  auto vevent = std::make_shared<ical::Component>("VEVENT");
  vevent->add(ical::Property("UID", "", ical::text_escape(uid)));
  vevent->add(ical::Property("SUMMARY", "", ical::text_escape(backslash_escape(summary))));
  vevent->add(ical::Property("DTSTART", "VALUE=DATE", date));
  vevent->add(ical::Property("DTSTAMP", "", stamp));
  vevent->add(ical::Property("CREATED", "", stamp));
  vevent->add(ical::Property("LAST-MODIFIED", "", stamp));
  vevent->add(ical::Property("DESCRIPTION", "", ical::text_escape(backslash_escape(description))));
  vevent->add(ical::Property("CATEGORIES", "", ical::text_escape(category)));
  return vevent;
}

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

void replace_vevent_property(ical::Component& vevent, const std::string& name,
                             const std::string& wire_value, const std::string& params) {
  if (vevent.has(name)) vevent.remove_all(name);
  vevent.add(ical::Property(name, params, wire_value));
}

}  // namespace mobrin
