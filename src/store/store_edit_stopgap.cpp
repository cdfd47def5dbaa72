// Stands in for the store's one door (store_edit.h) and for the pasted copy
// (event_copy.h) until their own sources are in this tree: the same
// contracts, kept small. This file goes when those come.
#include <stdexcept>
#include <utility>

#include "ical/datetime.h"
#include "ical/text.h"
#include "store/civil_time.h"
#include "store/event_copy.h"
#include "store/event_fields.h"
#include "store/event_texts.h"
#include "store/identifiers.h"
#include "store/queries.h"
#include "store/store_edit.h"
#include "store/tables.h"

namespace mobrin {
namespace {

// The static lives inside the function, so it is constructed on first use and a listener can be
// set at any point of program start. It starts empty, which is why apply tests it before calling.
StoreEditListener& listener() {
  static StoreEditListener l;
  return l;
}

// A name missing from the table and a name with a null tree are refused alike, so callers can
// dereference the result. The std::out_of_range thrown here becomes a "KeyError" in error_details.
const ical::ComponentPtr& calendar_of(const EventData& record) {
  const ical::ComponentPtr* cal = CalendarsTable.find(record.calendar);
  if (!cal || !*cal) throw std::out_of_range("no calendar named " + record.calendar);
  return *cal;
}

Edate start_date(const ical::Component& vevent) {
  const ical::Property* p = vevent.find("DTSTART");
  const auto start = p ? ical::parse_date_or_datetime(p->value()) : std::nullopt;
  if (!start) throw std::invalid_argument("the event has no usable DTSTART");
  return Edate::from_datetime(*start);
}

// The date must be one the table holds, such as filed_date has just returned: the day found is
// dereferenced unchecked. A day left empty is erased with its last record.
void unfile(const EventDataPtr& record, const std::optional<Edate>& date) {
  if (!date) return;
  auto day = EventsTable.find(*date);
  day->second.erase(record->uid);
  if (day->second.empty()) EventsTable.erase(day);
}

// Under its start's date, unless another event of its uid is filed there:
// then it shows with a record of its own, as on loading.
void file(const EventDataPtr& record) {
  // Indexing creates the day when it is missing. The component must already be on the record,
  // since the date is read from it.
  auto& day = EventsTable[start_date(*record->veventobj)];
  if (!day.contains(record->uid)) day.set(record->uid, record);
}

// Every text is assigned, even when its property is missing, so nothing from an earlier component
// lingers; without CATEGORIES the category becomes empty.
void take_texts(EventData& record, const ical::Component& vevent) {
  record.summary = loaded_text(vevent.find("SUMMARY"));
  record.description = loaded_text(vevent.find("DESCRIPTION"));
  const ical::Property* categories = vevent.find("CATEGORIES");
  record.category = categories ? first_list_value(categories->value()) : std::string();
}

// Copying a component alone leaves the children shared with the source, so each child is replaced
// by its own copy, recursively. Changes to the copy then cannot reach the source.
ical::ComponentPtr deep_copy(const ical::Component& c) {
  auto copy = std::make_shared<ical::Component>(c);
  copy->replace_children([](const ical::ComponentPtr& child) { return deep_copy(*child); });
  return copy;
}

}  // namespace

StoreEdit StoreEdit::add(EventDataPtr record, ical::ComponentPtr vevent) {
  return {Kind::Add, std::move(record), std::move(vevent), std::nullopt};
}
StoreEdit StoreEdit::remove(EventDataPtr record) { return {Kind::Remove, std::move(record), nullptr, std::nullopt}; }
StoreEdit StoreEdit::replace(EventDataPtr record, ical::ComponentPtr vevent) {
  return {Kind::Replace, std::move(record), std::move(vevent), std::nullopt};
}

StoreEdit apply(const StoreEdit& edit) {
  const EventDataPtr& record = edit.record;
  if (!record) throw std::invalid_argument("an edit without a record");
  const ical::ComponentPtr& calendar = calendar_of(*record);
  std::optional<Edate> filed_before;
  StoreEdit undo;
  switch (edit.kind) {
    case StoreEdit::Kind::Add: {
      if (!edit.component) throw std::invalid_argument("an added event without a component");
      start_date(*edit.component);  // throws before anything changes
      if (record->uid.empty()) {
        const ical::Property* uid = edit.component->find("UID");
        record->uid = uid ? ical::text_unescape(uid->value()) : std::string();
      }
      calendar->add_child(edit.component);
      record->veventobj = edit.component;
      // A record that was removed and is added back keeps the value it had; only a fresh one gets
      // today.
      if (!record->orderby.is_set()) record->orderby = local_today();
      take_texts(*record, *edit.component);
      note_uid_in_use(record->uid);
      file(record);
      undo = StoreEdit::remove(record);
      break;
    }
    case StoreEdit::Kind::Remove: {
      // The removal doubles as the membership test: when it fails, the throw comes before the
      // table is touched.
      if (!record->veventobj || !calendar->remove_child(record->veventobj.get()))
        throw std::logic_error("event " + record->uid + " is not in calendar " + record->calendar);
      filed_before = filed_date(*record);
      unfile(record, filed_before);
      // The record still holds its detached component, which the undoing Add puts back.
      undo = StoreEdit::add(record, record->veventobj);
      break;
    }
    case StoreEdit::Kind::Replace: {
      if (!edit.component) throw std::invalid_argument("a replacing event without a component");
      // Checked before the swap because file() reads the start again afterwards; a bad one found
      // there would leave the tree changed and the record unfiled.
      start_date(*edit.component);
      const ical::ComponentPtr old = record->veventobj;
      if (!old || !calendar->replace_child(old.get(), edit.component))
        throw std::logic_error("event " + record->uid + " is not in calendar " + record->calendar);
      // The old date is taken before the record gets its new component. An event moved from 3 May
      // to 5 May is unfiled from the 3rd, filed under the 5th, and the listener is told the 3rd.
      filed_before = filed_date(*record);
      unfile(record, filed_before);
      record->veventobj = edit.component;
      take_texts(*record, *edit.component);
      file(record);
      undo = StoreEdit::replace(record, old);
      break;
    }
  }
  // A throw above skips both lines, so a failed edit neither marks the calendar changed nor
  // reaches the listener, which is called once tree and table are updated.
  CalendarsDirty.set(record->calendar, true);
  if (listener()) listener()(edit, filed_before);
  return undo;
}

void set_store_edit_listener(StoreEditListener l) { listener() = std::move(l); }

// Both dates move by the same number of days and clock times stay. An event from 30 January to 1
// February moved to 10 March ends on 12 March.
EventFields fields_moved_to(const EventFields& fields, const Edate& day) {
  const std::int64_t shift = day_number(day) - day_number(fields.start.date);
  EventFields moved = fields;
  moved.start.date = day;
  moved.end.date = civil_from_days(day_number(fields.end.date) + shift);
  return moved;
}

ical::ComponentPtr pasted_copy(const ical::Component& source, const EventFields& fields, const std::string& uid) {
  if (auto error = fields_error(fields)) throw std::invalid_argument(*error);
  ical::ComponentPtr copy = deep_copy(source);
  // What ties the source to its series, its guests or its own revision history is dropped, so the
  // copy stands as a separate event under the new UID.
  for (const char* name : {"UID", "RECURRENCE-ID", "RRULE", "RDATE", "EXDATE", "EXRULE", "ATTENDEE", "ORGANIZER",
                           "SEQUENCE", "DTSTAMP", "CREATED", "LAST-MODIFIED"})
    copy->remove_all(name);
  const std::string stamp = icalendar_utc_datetime_now();
  copy->add(ical::Property("UID", "", plain_text_wire(uid)));
  copy->add(ical::Property("DTSTAMP", "", stamp));
  copy->add(ical::Property("CREATED", "", stamp));
  copy->add(ical::Property("LAST-MODIFIED", "", stamp));
  EventFields wanted = fields;
  wanted.rrule.reset();  // a copy is one event
  // The fields are read from the stripped copy, so the comparison starts from an event that no
  // longer repeats. SEQUENCE is removed again below, whatever this step wrote.
  apply_fields(*copy, read_fields(*copy), wanted);
  copy->remove_all("SEQUENCE");
  return copy;
}

}  // namespace mobrin
