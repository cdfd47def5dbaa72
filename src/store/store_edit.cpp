#include "store/store_edit.h"

#include <stdexcept>
#include <utility>

#include "ical/datetime.h"
#include "ical/text.h"
#include "store/event_record.h"
#include "store/record_filing.h"
#include "store/queries.h"
#include "store/tables.h"

namespace mobrin {
namespace {

StoreEditListener& listener() {
  static StoreEditListener told;
  return told;
}

StoreEditRecorder& recorder() {
  static StoreEditRecorder kept;
  return kept;
}

ical::Component& calendar_named(const std::string& name) {
  const ical::ComponentPtr* cal = CalendarsTable.find(name);
  if (!cal || !*cal) throw std::out_of_range("no calendar named " + name);
  return **cal;
}

// The item index of child `c` in `calendar`; nullopt when it is none of its.
std::optional<std::size_t> position_of(const ical::Component& calendar, const ical::Component* c) {
  const auto& items = calendar.items();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (const auto* child = std::get_if<ical::ComponentPtr>(&items[i]); child && child->get() == c) return i;
  return std::nullopt;
}

// What a record of `vevent` in `calendar` shows, and its table date; throws
// for an event no day can show, before anything is changed.
struct Reading {
  EventDataPtr fresh;
  Edate date;
};
Reading read_record(const std::string& calendar, const ical::ComponentPtr& vevent) {
  if (!vevent || vevent->name() != "VEVENT") throw std::invalid_argument("an edit needs a VEVENT");
  // Refused here, before the loader would name it as an event it cannot show.
  const ical::Property* start = vevent->find("DTSTART");
  if (!start || !ical::parse_date_or_datetime(start->value()))
    throw std::invalid_argument("an event without a usable DTSTART cannot be stored");
  Reading r;
  r.fresh = make_event_record(calendar, vevent, r.date);
  return r;
}

void take_texts(EventData& record, const EventData& fresh) {
  record.summary = fresh.summary;
  record.description = fresh.description;
  record.category = fresh.category;
}

// Files `record` under `date`, unless another record of its uid is filed
// there (a series and an override of it on one day): that one keeps the
// place, as when the calendar was read.
void file(const EventDataPtr& record, const Edate& date) {
  auto& day = EventsTable[date];
  if (const EventDataPtr* there = day.find(record->uid); there && *there != record) return;
  day.set(record->uid, record);
}

std::optional<Edate> unfile(const EventData& record) {
  const std::optional<Edate> date = filed_date(record);
  if (!date) return std::nullopt;
  auto day = EventsTable.find(*date);
  day->second.erase(record.uid);
  if (day->second.empty()) EventsTable.erase(day);
  return date;
}

void tell(const StoreEdit& done, const std::optional<Edate>& filed_before, const ical::Component* left = nullptr) {
  if (done.kind != StoreEdit::Kind::Calendar) CalendarsDirty.set(done.record->calendar, true);
  if (listener()) listener()(done, filed_before, left);
}

StoreEdit apply_add(const StoreEdit& edit) {
  EventData& record = *edit.record;
  ical::Component& calendar = calendar_named(record.calendar);
  const Reading r = read_record(record.calendar, edit.component);
  if (record.uid.empty()) record.uid = r.fresh->uid;
  if (edit.position && *edit.position <= calendar.items().size())
    calendar.replace_child_run(*edit.position, 0, {edit.component});
  else
    calendar.add_child(edit.component);
  take_texts(record, *r.fresh);
  record.orderby = r.fresh->orderby;
  record.veventobj = edit.component;
  file(edit.record, r.date);
  // Put back where it was (an undone Remove), it also takes its place
  // among the day's records again.
  if (edit.position) order_day(record.calendar, calendar, EventsTable[r.date]);
  tell(edit, std::nullopt);
  return StoreEdit::remove(edit.record);
}

StoreEdit apply_remove(const StoreEdit& edit) {
  EventData& record = *edit.record;
  ical::Component& calendar = calendar_named(record.calendar);
  const std::optional<std::size_t> at = position_of(calendar, record.veventobj.get());
  if (!at) throw std::logic_error("event " + record.uid + " is not in calendar " + record.calendar);
  const ical::ComponentPtr removed = record.veventobj;  // the record keeps it, detached
  const std::optional<Edate> before = unfile(record);
  calendar.replace_child_run(*at, 1, {});
  tell(edit, before, removed.get());
  StoreEdit undo = StoreEdit::add(edit.record, removed);
  undo.position = at;
  return undo;
}

StoreEdit apply_replace(const StoreEdit& edit) {
  EventData& record = *edit.record;
  ical::Component& calendar = calendar_named(record.calendar);
  if (!position_of(calendar, record.veventobj.get()))
    throw std::logic_error("event " + record.uid + " is not in calendar " + record.calendar);
  const Reading r = read_record(record.calendar, edit.component);
  const ical::ComponentPtr old = record.veventobj;
  const std::optional<Edate> before = filed_date(record);
  // Staying on its day, it keeps its place among the day's records (and a
  // walk over the table that edits each record meets each once); one shown
  // though not filed stays so.
  const bool moves_day = before && !(*before == r.date);
  if (moves_day) unfile(record);
  calendar.replace_child(old.get(), edit.component);
  take_texts(record, *r.fresh);
  record.veventobj = edit.component;
  if (moves_day) {
    file(edit.record, r.date);
    order_day(record.calendar, calendar, EventsTable[r.date]);  // in the file's order, as when read
  }
  tell(edit, before, old.get());
  return StoreEdit::replace(edit.record, old);
}

StoreEdit apply_calendar(const StoreEdit& edit) {
  const ical::ComponentPtr* held = CalendarsTable.find(edit.calendar);
  const ical::ComponentPtr before = held ? *held : nullptr;
  if (!edit.component) {
    drop_records(edit.calendar);
    CalendarsTable.erase(edit.calendar);
  } else if (!edit.changed ||
             !install_changed_events(edit.calendar, edit.component, edit.changed->left, edit.changed->came)) {
    install_calendar(edit.calendar, edit.component);
  }
  tell(edit, std::nullopt);
  return StoreEdit::whole_calendar(edit.calendar, before);
}

}  // namespace

StoreEdit StoreEdit::whole_calendar(std::string name, ical::ComponentPtr tree) {
  StoreEdit edit{Kind::Calendar, nullptr, std::move(tree), std::nullopt, {}, std::nullopt};
  edit.calendar = std::move(name);
  return edit;
}

StoreEdit StoreEdit::add(EventDataPtr record, ical::ComponentPtr vevent) {
  return StoreEdit{Kind::Add, std::move(record), std::move(vevent), std::nullopt, {}, std::nullopt};
}

StoreEdit StoreEdit::remove(EventDataPtr record) {
  return StoreEdit{Kind::Remove, std::move(record), nullptr, std::nullopt, {}, std::nullopt};
}

StoreEdit StoreEdit::replace(EventDataPtr record, ical::ComponentPtr vevent) {
  return StoreEdit{Kind::Replace, std::move(record), std::move(vevent), std::nullopt, {}, std::nullopt};
}

StoreEdit apply(const StoreEdit& edit) {
  if (edit.kind == StoreEdit::Kind::Calendar) return apply_calendar(edit);
  if (!edit.record) throw std::invalid_argument("an edit needs a record");
  StoreEdit inverse;
  switch (edit.kind) {
    case StoreEdit::Kind::Add:
      inverse = apply_add(edit);
      break;
    case StoreEdit::Kind::Remove:
      inverse = apply_remove(edit);
      break;
    case StoreEdit::Kind::Replace:
      inverse = apply_replace(edit);
      break;
    case StoreEdit::Kind::Calendar:
      break;
  }
  if (recorder()) recorder()(edit, inverse);
  return inverse;
}

bool calendar_holds(const std::string& calendar, const ical::Component* vevent) {
  const ical::ComponentPtr* cal = CalendarsTable.find(calendar);
  return cal && *cal && vevent && position_of(**cal, vevent).has_value();
}

void set_store_edit_recorder(StoreEditRecorder r) { recorder() = std::move(r); }

EventDataPtr record_holding(const std::string& calendar, const ical::Component& vevent) {
  if (const ical::Property* p = vevent.find("DTSTART"))
    if (const auto start = ical::parse_date_or_datetime(p->value())) {
      const auto day = EventsTable.find(Edate::from_datetime(*start));
      if (day != EventsTable.end())
        for (const auto& item : day->second)
          if (item.second->veventobj.get() == &vevent) return item.second;
    }
  auto record = std::make_shared<EventData>();
  record->calendar = calendar;
  const ical::Component& cal = calendar_named(calendar);
  if (const auto at = position_of(cal, &vevent)) record->veventobj = std::get<ical::ComponentPtr>(cal.items()[*at]);
  if (!record->veventobj) throw std::logic_error("an event is not in calendar " + calendar);
  if (const ical::Property* uid = vevent.find("UID")) record->uid = ical::text_unescape(uid->value());
  return record;
}

void set_store_edit_listener(StoreEditListener l) { listener() = std::move(l); }

std::vector<StoreEdit> apply_all_or_none(const std::vector<StoreEdit>& edits) {
  std::vector<StoreEdit> undo;
  try {
    for (const StoreEdit& edit : edits) undo.push_back(apply(edit));
  } catch (...) {
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
      try {
        apply(*it);
      } catch (const std::exception&) {
        // The inverse of an edit just done; nothing more can be done here.
      }
    }
    throw;
  }
  return undo;
}

}  // namespace mobrin
