#pragma once
// Every change to an event goes through these operations. Each changes the
// calendar object that a save writes, keeps EventsTable in step and marks
// the calendar changed. Records are changed in place, never replaced.
// They show nothing and catch nothing: a broken precondition (unknown
// calendar, impossible date, record not where the table says) throws.
#include <optional>
#include <string>

#include "ical/component.h"
#include "ical/datetime.h"
#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

// Adds a new event for `widgetdata` (uid, calendar, texts) on `edate`; the
// record itself becomes the stored one, with veventobj and orderby set.
void add_event_data(const Edate& edate, const EventDataPtr& widgetdata);
// Removes the stored record's event from its calendar and the table; the
// record keeps its (now detached) component.
void delete_event_data(const Edate& edate, const EventDataPtr& icsdata);
// Sets the texts of `icsdata` (the stored record) and its component from
// `widgetdata`; date, calendar, uid, orderby and CREATED stay.
void update_event_data(const Edate& edate, const EventDataPtr& icsdata, const EventData& widgetdata);
// Replaces SUMMARY with icsdata->summary, which the caller has set.
void update_event_summary(const EventDataPtr& icsdata, const std::string& summary);

// The same two for a record shown on `shown_on`, wherever the table files
// it: under that date, under its DTSTART's date, or not at all (an event
// hidden there by another with the same uid and date, shown all the same):
// then only its component and its calendar change.
void delete_shown_event(const Edate& shown_on, const EventDataPtr& icsdata);
void update_shown_event(const Edate& shown_on, const EventDataPtr& icsdata,
                        const EventData& widgetdata);

// Leaves one date out of a repeating event: adds an EXDATE holding
// `instance` (that date's start in the form of the series' DTSTART) with
// DTSTART's parameters (value type, TZID) and its UTC mark, after the
// event's other properties, which keep every byte.
void add_exdate(const EventDataPtr& icsdata, const ical::DateTimeValue& instance);
// The same for the series `vevent` of calendar `calendar`, which may have
// no record (one hidden in the table by another of its uid and date).
void add_exdate(const std::string& calendar, ical::Component& vevent,
                const ical::DateTimeValue& instance);

// A new VEVENT (UID, SUMMARY, DTSTART, DTSTAMP, CREATED, LAST-MODIFIED,
// DESCRIPTION, CATEGORIES) in no calendar; DTSTART is today when `dtstart`
// is empty. The three stamps are one reading of now in UTC.
ical::ComponentPtr new_vevent(const std::string& uid, const std::string& summary,
                              const std::optional<ical::DateTimeValue>& dtstart,
                              const std::string& description, const std::string& category);
// SUMMARY, DESCRIPTION, CATEGORIES, DTSTAMP and LAST-MODIFIED replaced.
void update_vevent(ical::Component& vevent, const std::string& summary,
                   const std::string& description, const std::string& category);
// SUMMARY and LAST-MODIFIED replaced; DTSTAMP stays.
void update_vevent_summary(ical::Component& vevent, const std::string& summary);
// Removes every `name` property and adds one with the given parameter text
// and value in its file (escaped) form.
void replace_vevent_property(ical::Component& vevent, const std::string& name,
                             const std::string& wire_value, const std::string& params = "");

}  // namespace mobrin
