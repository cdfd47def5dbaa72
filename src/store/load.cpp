#include "store/load.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/ascii.h"
#include "base/platform.h"
#include "base/trace.h"
#include "base/utf8.h"
#include "ical/datetime.h"
#include "ical/parse.h"
#include "ical/text.h"
#include "store/calendar_properties.h"
#include "store/civil_time.h"
#include "store/disk_state.h"
#include "store/event_texts.h"
#include "store/file_io.h"
#include "store/identifiers.h"
#include "store/new_calendar.h"
#include "store/store_error.h"
#include "store/store_startup.h"
#include "store/store_edit.h"
#include "store/tables.h"
#include "store/view_notices.h"

namespace mobrin {
namespace {

using namespace std::string_view_literals;

// How the uid of an event without a UID begins: no UID can hold a line break.
constexpr std::string_view kNoUidPrefix = "\n(no UID) ";

bool ends_with_ics(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return RunningOnWindows ? iequals(ext, ".ics") : ext == ".ics";
}

// A short quoted name for an event in messages, cut on a character boundary.
std::string quoted(std::string_view text) {
  constexpr std::size_t kMax = 80;
  const bool cut = text.size() > kMax;
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "\"" + string.
  std::string out = "\"";
  out += cut ? text.substr(0, utf8_prefix_bytes(text, kMax)) : text;
  out += cut ? "...\"" : "\"";
  return out;
}

// The local date of a CREATED or DTSTAMP value: one in UTC (ending in Z)
// is turned into the local date, as Mobrin writes them in UTC but orders by
// the local day of creation. nullopt when it is no date.
std::optional<Edate> ordering_date(std::string_view raw) {
  const auto v = ical::parse_date_or_datetime(raw);
  if (!v) return std::nullopt;
  if (!v->has_time || !ical::is_utc(raw)) return Edate::from_datetime(*v);
  // Civil seconds of a UTC value are seconds since the epoch.
  const std::time_t t = civil_seconds(*v);
  std::tm local{};
  if (!::localtime_r(&t, &local)) return Edate::from_datetime(*v);
  return Edate::from_datetime(datetime_of(local));
}

// The properties a load reads, first occurrence of each, in one pass.
struct EventProps {
  const ical::Property* dtstart = nullptr;
  const ical::Property* dtstamp = nullptr;
  const ical::Property* uid = nullptr;
  const ical::Property* created = nullptr;
  const ical::Property* summary = nullptr;
  const ical::Property* description = nullptr;
  const ical::Property* categories = nullptr;
};

EventProps find_props(const ical::Component& vevent) {
  EventProps p;
  for (const auto& item : vevent.items()) {
    const auto* prop = std::get_if<ical::Property>(&item);
    if (!prop) continue;
    const std::string_view n = prop->name();
    const ical::Property** slot = nullptr;
    if (n == "DTSTART"sv) slot = &p.dtstart;
    else if (n == "DTSTAMP"sv) slot = &p.dtstamp;
    else if (n == "UID"sv) slot = &p.uid;
    else if (n == "CREATED"sv) slot = &p.created;
    else if (n == "SUMMARY"sv) slot = &p.summary;
    else if (n == "DESCRIPTION"sv) slot = &p.description;
    else if (n == "CATEGORIES"sv) slot = &p.categories;
    if (slot && !*slot) *slot = prop;
  }
  return p;
}

class EventLoader {
 public:
  EventLoader(const std::string& path, const std::string& key) : path_(path), key_(key) {}

  void load(const ical::ComponentPtr& vevent) {
    Edate date;
    EventDataPtr record = make_record(vevent, date);
    if (!record) return;
    const EventData& event = *record;  // stays alive in the moved pointer
    EventsTable[date].set(event.uid, std::move(record));
  }

  // The record of one event and its table date; null for an event no day
  // can show (named on the console).
  EventDataPtr make_record(const ical::ComponentPtr& vevent, Edate& date) {
    const EventProps p = find_props(*vevent);
    const std::string summary = loaded_text(p.summary);
    auto where = [&](int line) {
      std::string event = p.uid ? "event " + quoted(ical::text_unescape(p.uid->value()))
                          : p.summary ? "event with summary " + quoted(summary)
                                      : std::string("event");
      return path_ + ", line " + std::to_string(line) + ": " + event;
    };
    // An event no day can show (a reply without DTSTART, a start date that
    // is no date) stays in its calendar untouched, written back as read;
    // refusing the whole calendar for it would hide every other event.
    const auto start = p.dtstart ? ical::parse_date_or_datetime(p.dtstart->value()) : std::nullopt;
    if (!start) {
      const std::string why = p.dtstart ? where(p.dtstart->source_line()) + " has DTSTART " +
                                              quoted(p.dtstart->value()) + ", which is no date"
                                        : where(vevent->source_line()) + " has no DTSTART";
      trace("not shown:", why);
      // Kept for the windows too, without the folder: a desktop start has no console.
      note_view_problem(key_, why.substr(path_.size() + 2) + "; it is not shown", false);
      return nullptr;
    }
    date = Edate::from_datetime(*start);
    // Ordering only sorts a day's events, so an odd or missing creation
    // date falls back rather than refusing the calendar.
    Edate orderby = date;
    for (const ical::Property* prop : {p.created, p.dtstamp})
      if (auto d = prop ? ordering_date(prop->value()) : std::nullopt) {
        orderby = *d;
        break;
      }
    // Some programs write events without a UID. They load under a key no
    // UID can have (their place among such events of the calendar, which a
    // save keeps), and their file keeps them as they are.
    const std::string uid = p.uid ? ical::text_unescape(p.uid->value())
                                  : std::string(kNoUidPrefix) + key_ + " #" + std::to_string(++without_uid_);

    const std::string category = p.categories ? first_list_value(p.categories->value()) : std::string();

    auto record = reuse_(vevent.get());
    if (!record) record = std::make_shared<EventData>();
    record->uid = uid;
    record->calendar = key_;
    record->summary = summary;
    record->description = loaded_text(p.description);
    record->category = std::move(category);
    record->orderby = orderby;
    record->veventobj = vevent;
    note_uid_in_use(uid);  // cheap for uids another program made
    return record;
  }

  // Gives the record to keep for a component, if any (install_calendar).
  std::function<EventDataPtr(const ical::Component*)> reuse_ = [](const ical::Component*) {
    return EventDataPtr();
  };

 private:
  const std::string& path_;
  const std::string& key_;
  int without_uid_ = 0;
};

}  // namespace

namespace {

ical::ComponentPtr parse_checked(const std::string& path, std::string text) {
  try {
    if (text.empty()) {
      // An empty file is an empty calendar; the header it lacks goes into
      // the file with the first event saved there.
      ical::ComponentPtr calendar = ical::parse_calendar(std::move(text));
      add_calendar_header(*calendar);
      return calendar;
    }
    return ical::parse_calendar(std::move(text));  // strict UTF-8 included
  } catch (const ical::ParseError& e) {
    // Bad encoding gets its own kind.
    if (e.invalid_utf8_at() != std::string::npos)
      throw StoreError("UnicodeDecodeError", path + ", line " + std::to_string(e.line()) +
                                                 ": invalid UTF-8 at byte " +
                                                 std::to_string(e.invalid_utf8_at()));
    throw StoreError("ParseError",
                     path + (e.line() > 0 ? ", line " + std::to_string(e.line()) : std::string()) +
                         ": " + e.reason());
  }
}

void load_events(EventLoader& loader, const ical::Component& calendar) {
  for (const auto& item : calendar.items()) {
    const auto* child = std::get_if<ical::ComponentPtr>(&item);
    if (child && (*child)->name() == "VEVENT") loader.load(*child);
  }
}

void add_calendar(const std::string& path, const std::string& key, const ical::ComponentPtr& calendar) {
  CalendarsTable.set(key, calendar);
  CalendarsDirty.set(key, false);
  EventLoader loader(path, key);
  load_events(loader, *calendar);
}

// `text` with each byte that is not valid UTF-8 written as \xNN, so a
// message can name a file whose name is not text.
std::string escaped_invalid_utf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp;
    const std::size_t len = utf8_decode(text, i, cp);
    if (len > 0) {
      out.append(text.substr(i, len));
      i += len;
    } else {
      static const char hex[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(text[i++]);
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

void load_calendar_file(const std::string& path, const std::string& key, LoadFor use) {
  trace("loading", path, "...");
  // The name is the calendar's name in every form and list; one that is
  // not text could be listed but never chosen, so the file is refused.
  if (utf8_first_invalid(key) != std::string_view::npos)
    throw StoreError("UnicodeDecodeError",
                     "The file name is not valid UTF-8 text; rename the file to use it as a "
                     "calendar: " + escaped_invalid_utf8(path));
  std::string text = read_file(path);
  if (use == LoadFor::ReadingOnly) {  // never saved: no copy of the bytes kept
    add_calendar(path, key, parse_checked(path, std::move(text)));
    return;
  }
  LoadedFile loaded{disk_state_of(path), std::make_shared<const std::string>(text)};
  // The tree keeps the file's text and views it.
  add_calendar(path, key, parse_checked(path, std::move(text)));
  CalendarsOnDisk.set(key, std::move(loaded));
}

}  // namespace

// Removes every record of calendar `key` from EventsTable.
void drop_records(const std::string& key) {
  for (auto day = EventsTable.begin(); day != EventsTable.end();) {
    day->second.erase_if([&key](const std::string&, const EventDataPtr& record) { return record->calendar == key; });
    day = day->second.empty() ? EventsTable.erase(day) : std::next(day);
  }
}

EventDataPtr make_event_record(const std::string& key, const ical::ComponentPtr& vevent, Edate& date) {
  EventDataPtr record = EventLoader(key, key).make_record(vevent, date);
  if (!record) throw StoreError("ValueError", key + ": an event without a usable DTSTART");
  return record;
}

void load_calendar_text(const std::string& path, const std::string& key, std::string_view text) {
  add_calendar(path, key, parse_checked(path, std::string(text)));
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
  EventLoader loader(path, key);
  loader.reuse_ = [&kept_for](const ical::Component* c) {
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
    if (f && !f->record->uid.starts_with(kNoUidPrefix)) {
      EventsTable[f->date].set(f->record->uid, f->record);
      continue;
    }
    loader.load(*child);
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
  EventLoader loader(path, key);
  for (const ical::ComponentPtr& event : came) {
    Edate date;
    EventDataPtr record = loader.make_record(event, date);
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

void reload_calendar(const std::string& key) {
  const std::string path = join_path(calendars_folder(), key);
  trace("loading", path, "...");
  std::string text = read_file(path);
  LoadedFile loaded{disk_state_of(path), std::make_shared<const std::string>(text)};
  const ical::ComponentPtr tree = parse_checked(path, std::move(text));
  CalendarsDirty.set(key, false);  // before the windows hear of it
  forget_calendar_properties_set_here(key);
  apply(StoreEdit::whole_calendar(key, tree));
  CalendarsOnDisk.set(key, std::move(loaded));
}

std::vector<std::string> list_calendar_files(const std::string& folder) {
  std::vector<std::string> names;
  for (auto& entry : list_folder(folder))
    if (!entry.is_folder && entry.name[0] != '.' && ends_with_ics(entry.name))
      names.push_back(std::move(entry.name));
  return names;
}

std::vector<UnreadableCalendar> parse_ics_files(LoadFor use) {
  const std::string folder = calendars_folder();
  trace("Parsing", folder);
  std::vector<UnreadableCalendar> unreadable;
  for (const std::string& name : list_calendar_files(folder)) {
    const std::string path = join_path(folder, name);
    try {
      load_calendar_file(path, name, use);
    } catch (const StoreError& e) {
      // What is wrong with this one file; running out of memory and the
      // like are not, and still end the load.
      const ErrorDetails d = error_details(e);
      trace("skipping unreadable calendar", path);
      report_error(d, "parse_ics_files");
      unreadable.push_back({path, name, d});
    }
  }
  return unreadable;
}

}  // namespace mobrin
