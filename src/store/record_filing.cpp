#include "store/record_filing.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>

#include "ical/datetime.h"
#include "ical/text.h"
#include "store/event_record.h"

namespace mobrin {
namespace {

// Files the record of one event under its table date (nothing for one no
// day can show).
void file_event(EventRecordMaker& maker, const ical::ComponentPtr& vevent) {
  Edate date;
  EventDataPtr record = maker.make_record(vevent, date);
  if (!record) return;
  const EventData& event = *record;  // stays alive in the moved pointer
  EventsTable[date].set(event.uid, std::move(record));
}

}  // namespace

void file_calendar_events(const std::string& path, const std::string& key, const ical::Component& calendar) {
  EventRecordMaker maker(path, key);
  for (const auto& item : calendar.items()) {
    const auto* child = std::get_if<ical::ComponentPtr>(&item);
    if (child && (*child)->name() == "VEVENT") file_event(maker, *child);
  }
}

// Removes every record of calendar `key` from EventsTable.
void drop_records(const std::string& key) {
  for (auto day = EventsTable.begin(); day != EventsTable.end();) {
    day->second.erase_if([&key](const std::string&, const EventDataPtr& record) { return record->calendar == key; });
    day = day->second.empty() ? EventsTable.erase(day) : std::next(day);
  }
}

void install_calendar(const std::string& key, const ical::ComponentPtr& tree) {
  // The calendar's records leave the table, each noted by its component
  // (one pass: a merged save of a large calendar files thousands again).
  struct Filed {
    const ical::Component* component;
    EventDataPtr record;
    Edate date;
  };
  std::vector<Filed> kept;
  for (auto day = EventsTable.begin(); day != EventsTable.end();) {
    day->second.erase_if([&](const std::string&, const EventDataPtr& record) {
      if (record->calendar != key) return false;
      if (record->veventobj) kept.push_back({record->veventobj.get(), record, day->first});
      return true;
    });
    day = day->second.empty() ? EventsTable.erase(day) : std::next(day);
  }
  std::unordered_map<const ical::Component*, const Filed*> by_component;
  by_component.reserve(kept.size());
  for (const Filed& f : kept) by_component.emplace(f.component, &f);
  auto kept_for = [&by_component](const ical::Component* c) -> const Filed* {
    const auto found = by_component.find(c);
    return found == by_component.end() ? nullptr : found->second;
  };
  const std::string path = key;
  EventRecordMaker maker(path, key);
  maker.reuse = [&kept_for](const ical::Component* c) {
    const Filed* f = kept_for(c);
    return f ? f->record : EventDataPtr();
  };
  CalendarsTable.set(key, tree);
  if (!CalendarsDirty.contains(key)) CalendarsDirty.set(key, false);
  for (const auto& item : tree->items()) {
    const auto* child = std::get_if<ical::ComponentPtr>(&item);
    if (!child || (*child)->name() != "VEVENT") continue;
    // A record whose component stays is what memory shows: its texts came
    // from that component or from the edit that changed both, so it is
    // filed again as it is (reading 10,000 events again is most of a
    // merged save). One without a UID is keyed by its place, which may move.
    const Filed* f = kept_for(child->get());
    if (f && !f->record->uid.starts_with(NO_UID_PREFIX)) {
      EventsTable[f->date].set(f->record->uid, f->record);
      continue;
    }
    file_event(maker, *child);
  }
}

namespace {

// Where a load files `event`: its table date and uid; nullopt for an
// event no day shows.
std::optional<std::pair<Edate, std::string>> slot_of(const ical::Component& event) {
  const ical::Property* start = event.find("DTSTART");
  const ical::Property* uid = event.find("UID");
  const auto when = start ? ical::parse_date_or_datetime(start->value()) : std::nullopt;
  if (!when || !uid) return std::nullopt;
  return std::pair(Edate::from_datetime(*when), ical::text_unescape(uid->value()));
}

}  // namespace

void order_day(const std::string& key, const ical::Component& tree, DayEvents& day) {
  std::unordered_map<const ical::Component*, EventDataPtr> ours;
  for (const auto& [uid, record] : day)
    if (record->calendar == key) ours.emplace(record->veventobj.get(), record);
  if (ours.size() < 2) return;
  day.erase_if([&key](const std::string&, const EventDataPtr& record) { return record->calendar == key; });
  for (const auto& item : tree.items()) {
    const auto* child = std::get_if<ical::ComponentPtr>(&item);
    if (!child) continue;
    if (auto found = ours.find(child->get()); found != ours.end()) day.set(found->second->uid, found->second);
  }
}


bool install_changed_events(const std::string& key, const ical::ComponentPtr& tree,
                            const std::vector<ical::ComponentPtr>& left, const std::vector<ical::ComponentPtr>& came) {
  struct Filed {
    Edate date;
    EventDataPtr record;
  };
  std::vector<Filed> leaving, coming;
  for (const ical::ComponentPtr& event : left) {
    const auto slot = slot_of(*event);
    if (!slot) continue;  // it had no record
    auto day = EventsTable.find(slot->first);
    const EventDataPtr* record = day == EventsTable.end() ? nullptr : day->second.find(slot->second);
    // Hidden by another event with its uid and date, or by another
    // calendar's: only filing everything again tells what shows.
    if (!record || (*record)->veventobj != event) return false;
    leaving.push_back({slot->first, *record});
  }
  const std::string path = key;
  EventRecordMaker maker(path, key);
  for (const ical::ComponentPtr& event : came) {
    Edate date;
    EventDataPtr record = maker.make_record(event, date);
    if (!record) continue;  // shown on no day, as when loaded
    auto day = EventsTable.find(date);
    const EventDataPtr* held = day == EventsTable.end() ? nullptr : day->second.find(record->uid);
    auto is_held = [held](const Filed& f) { return held && f.record == *held; };
    if (held && std::none_of(leaving.begin(), leaving.end(), is_held)) return false;
    coming.push_back({date, std::move(record)});
  }
  CalendarsTable.set(key, tree);
  for (const Filed& f : leaving) {
    auto day = EventsTable.find(f.date);
    day->second.erase(f.record->uid);
    if (day->second.empty()) EventsTable.erase(day);
  }
  for (const Filed& f : coming) EventsTable[f.date].set(f.record->uid, f.record);
  for (const Filed& f : coming) order_day(key, *tree, EventsTable[f.date]);
  return true;
}

}  // namespace mobrin
