#include "store/occurrences.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "ical/component.h"
#include "ical/datetime.h"
#include "store/civil_time.h"
#include "store/event_record.h"
#include "store/occurrence_events.h"
#include "store/queries.h"
#include "store/recurrence.h"
#include "store/tables.h"
#include "store/view_notices.h"
#include "store/zones.h"

namespace mobrin {

using namespace occ;

namespace {

bool is_timed_start(const Occurrence& o) { return o.first_day && o.start.has_time; }

void sort_day(std::vector<std::pair<Order, Occurrence>>& items, bool by_time) {
  // Stable, so that dates of one record on one day keep their order.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return before(a.first, b.first); });
  if (!by_time) return;
  // All-day events and the later days of long ones first, then by start.
  auto key = [](const Occurrence& o) {
    return is_timed_start(o) ? o.start.hour * 3600 + o.start.minute * 60 + o.start.second : -1;
  };
  std::stable_sort(items.begin(), items.end(),
                   [&](const auto& a, const auto& b) { return key(a.second) < key(b.second); });
}

}  // namespace

// A wall time of any zone lies less than three days from the same moment's
// local time: a query reads the singles filed that much around its days.
constexpr std::int64_t ZONE_DAYS = 3;
// Events read when asked end by the day after their start as written.
constexpr std::int64_t ASKED_DAYS = 2;

namespace {

// One look at every event of one calendar, to see whether the table hides
// any of them.
struct CalendarLooks {
  const std::string* key;
  std::vector<std::pair<const ical::ComponentPtr*, QuickLook>> looks;
  std::vector<std::size_t> uid_hashes;  // of the UIDs as written
  std::size_t usable = 0;               // events with a usable start
};

// Looks at every VEVENT of every calendar once; `usable` is the number of
// them with a usable start.
std::vector<CalendarLooks> look_at_calendars(bool expandrepeats, std::size_t& usable) {
  std::vector<CalendarLooks> calendars;
  calendars.reserve(CalendarsTable.size());
  usable = 0;
  for (const auto& [key, calendar] : CalendarsTable) {
    CalendarLooks& c = calendars.emplace_back(CalendarLooks{&key, {}, {}, 0});
    c.looks.reserve(calendar->items().size());
    for (const auto& item : calendar->items()) {
      const auto* child = std::get_if<ical::ComponentPtr>(&item);
      if (!child || (*child)->name() != "VEVENT") continue;
      c.looks.emplace_back(child, quick_look(**child, expandrepeats));
      const QuickLook& look = c.looks.back().second;
      c.usable += look.usable_start;
      if (look.has_uid) c.uid_hashes.push_back(std::hash<std::string_view>()(look.uid));
    }
    usable += c.usable;
  }
  return calendars;
}

// For each calendar, whether EventsTable files every usable event of it.
// Each usable event is filed unless a later one of the same uid and date
// took its place: when the table holds as many records as there are usable
// events, no calendar hides any. Else the records of each calendar are
// counted.
std::vector<bool> calendars_hiding_none(const std::vector<CalendarLooks>& calendars, std::size_t usable) {
  std::size_t in_table = 0;
  for (const auto& [date, day] : EventsTable) in_table += day.size();
  std::vector<bool> hides_none(calendars.size(), true);
  if (in_table == usable) return hides_none;
  std::vector<std::pair<std::string_view, std::size_t>> filed;  // few calendars
  for (const auto& [date, day] : EventsTable)
    for (const auto& entry : day) {
      const std::string& name = entry.second->calendar;
      auto it = std::find_if(filed.begin(), filed.end(), [&name](const auto& f) { return f.first == name; });
      if (it == filed.end()) it = filed.insert(it, {name, 0});
      ++it->second;
    }
  for (std::size_t i = 0; i < calendars.size(); ++i) {
    const CalendarLooks& c = calendars[i];
    const auto it = std::find_if(filed.begin(), filed.end(), [&c](const auto& f) { return f.first == *c.key; });
    hides_none[i] = it != filed.end() && it->second == c.usable;
  }
  return hides_none;
}

// The hashes that come back in sorted `uid_hashes`: UIDs that may have
// other versions (a rare clash only makes an event read at once).
std::unordered_set<std::size_t> repeated_hashes(const std::vector<std::size_t>& uid_hashes) {
  std::unordered_set<std::size_t> versions;
  for (std::size_t i = 1; i < uid_hashes.size(); ++i)
    if (uid_hashes[i] == uid_hashes[i - 1]) versions.insert(uid_hashes[i]);
  return versions;
}

// The record EventsTable holds for `vevent` filed under `date`, and its
// position among that date's records; null when the table has none.
EventDataPtr filed_record(const ical::ComponentPtr& vevent, const Edate& date, std::size_t& position) {
  position = 0;
  const auto day = EventsTable.find(date);
  if (day == EventsTable.end()) return nullptr;
  for (const auto& entry : day->second) {
    if (entry.second->veventobj == vevent) return entry.second;
    ++position;
  }
  return nullptr;
}

}  // namespace

struct OccurrenceIndex::Data {
  // Most events are read only when a question reaches their table date, so
  // that a window can show its first month without reading every event:
  // those of `asked_calendars` that are not in `read_at_once`.
  std::vector<std::string> asked_calendars;
  std::unordered_set<const ical::Component*> read_at_once;
  // Of each asked calendar, the hashes of its events' UIDs, sorted: an
  // event taken in later must keep its UID alone to be read when asked.
  std::unordered_map<std::string, std::vector<std::size_t>> uid_hashes;
  std::vector<Event> singles;  // shown once each, by the day of their start as written
  std::vector<std::int64_t> single_first_day;
  std::int64_t longest_single_days = 0;  // as written
  std::vector<Event> series;
  mutable ZoneResolver zones;  // the zones the events' times are read in

  bool read_when_asked(const EventData& record) const {
    return std::find(asked_calendars.begin(), asked_calendars.end(), record.calendar) != asked_calendars.end() &&
           !read_at_once.contains(record.veventobj.get());
  }
  // The event of each record, made when first asked for.
  mutable std::unordered_map<const EventData*, const Event*> by_record;
  mutable SharedRuleDates shared;  // the series' rules stepped once per shape

  // Notes which calendars are read when asked and reads into `events` every
  // event of `c` that is not.
  void read_calendar(const CalendarLooks& c, bool hides_none, EventReader& reader, std::vector<Event>& events);
  // Puts the events into `singles` (by the day of their start) and `series`.
  void file_events(std::vector<Event>& events);

  // Reads at once into `events` the event `vevent` of calendar `key`.
  void read_at_once_into(const std::string& key, const ical::ComponentPtr& vevent, EventReader& reader,
                         std::vector<Event>& events);
  // After an edit of asked calendar `key`: drops what is held of the events
  // with UID `uid` (a series with its overrides, or the versions of one
  // event) and reads them again from the calendar as it is now.
  void read_uid_again(const std::string& key, const std::string& uid, EventReader& reader, bool expandrepeats);
  // Files `events` among those already held.
  void file_more(std::vector<Event>& events);
  // The positions of the held events filed under `date` after that date's
  // records moved up or down.
  void renumber(const Edate& date);
};

namespace {

// The local time of a wall time of `zone`.
CivilSeconds to_local(CivilSeconds wall, const TimeValue& start, const ViewSettings& s) {
  if (!s.localzones || start.is_date || !start.zone) return wall;
  return local_zone().from_utc(start.zone->to_utc(wall));
}

// Files one date of an event on the days of [first, last] it covers; a
// date within a THISANDFUTURE override's `range` moves and shows its record.
void place(const Event& e, CivilSeconds wall, CivilSeconds duration, bool repeating, const ViewSettings& s,
           std::int64_t first, std::int64_t last, std::vector<std::vector<std::pair<Order, Occurrence>>>& out,
           const Event::Range* range = nullptr) {
  const CivilSeconds moved = range ? wall + range->shift : wall;
  const CivilSeconds ls = to_local(moved, e.start, s);
  const CivilSeconds le = duration > 0 ? to_local(moved + duration, e.start, s) : ls;
  const std::int64_t start_day = day_of(ls);
  std::int64_t last_day = start_day;
  if (s.spandays && le > ls) last_day = std::max(start_day, e.start.is_date ? day_of(le) - 1 : day_of(le - 1));
  if (last_day < first || start_day > last) return;
  Occurrence o;
  o.record = range ? range->record : e.record;
  o.start = civil_value(ls, !e.start.is_date);
  o.end = civil_value(le, !e.start.is_date);
  o.repeating = repeating;
  o.instance = civil_value(wall, !e.start.is_date);
  for (std::int64_t d = std::max(start_day, first); d <= std::min(last_day, last); ++d) {
    o.first_day = d == start_day;
    out[d - first].emplace_back(range ? range->order : e.order, o);
  }
}

bool matches(const TimeValue& t, CivilSeconds wall) {
  return t.is_date ? day_of(t.wall) == day_of(wall) : t.wall == wall;
}

// The THISANDFUTURE override whose range holds the date `wall`, if any: the
// latest one starting at or before it.
const Event::Range* range_of(const Event& e, CivilSeconds wall) {
  for (auto r = e.ranges.rbegin(); r != e.ranges.rend(); ++r)
    if (r->from.wall <= wall || matches(r->from, wall)) return &*r;
  return nullptr;
}

// A day cell, a day's list and an agenda line cannot use more dates of one
// event than one every quarter hour; keeping more only costs every view of
// that day (a rule of every second gives tens of thousands).
constexpr std::size_t MOST_A_DAY = 96;

// Keeps the first MOST_A_DAY of each day of the sorted `walls`; true when
// any were dropped.
bool keep_some_each_day(std::vector<CivilSeconds>& walls) {
  std::size_t kept = 0, on_day = 0;
  std::int64_t day = walls.empty() ? 0 : day_of(walls.front());
  for (CivilSeconds w : walls) {
    if (day_of(w) != day) {
      day = day_of(w);
      on_day = 0;
    }
    if (on_day++ < MOST_A_DAY) walls[kept++] = w;
  }
  const bool dropped = kept < walls.size();
  walls.resize(kept);
  return dropped;
}

// The starts the rules give within [from, to]. A range beyond what is kept
// is expanded anew: when it meets or nears the kept one, both together with
// half a year more on each side, so that paging month by month rarely steps
// a rule; a range far from it alone, so that a jump across years does not
// step every date in between.
std::vector<CivilSeconds> rule_starts(const Event& e, CivilSeconds from, CivilSeconds to, SharedRuleDates& shared) {
  std::vector<CivilSeconds> result;
  if (e.rules.empty() || e.start.wall > to) return result;  // no date before its start
  Event::Starts& kept = e.starts;
  if (!kept.filled || from < kept.from || to > kept.to) {
    CivilSeconds new_from = from, new_to = to;
    // What is kept never grows past a few years: an agenda over centuries
    // asks year after year.
    constexpr CivilSeconds NEAR = 183 * SECONDS_PER_DAY, MOST = 3 * 366 * SECONDS_PER_DAY;
    if (kept.filled && from <= kept.to + NEAR && to >= kept.from - NEAR) {
      new_from = std::min(from, kept.from) - NEAR;
      new_to = std::max(to, kept.to) + NEAR;
      if (new_to - new_from > MOST && to - from < MOST) {
        new_from = from - NEAR;
        new_to = to + NEAR;
      }
    }
    kept.walls.clear();
    bool complete = true;
    for (const RecurrenceRule& rule : e.rules) {
      if (auto latest = rule.latest_start(e.start.wall); latest && *latest < new_from) continue;
      complete = shared.expand(rule, e.start.wall, e.start.is_date, e.start.zone, new_from, new_to,
                               [&](CivilSeconds w) { kept.walls.push_back(w); }) && complete;
    }
    // Said once; the dates found up to the bound are shown.
    if (!complete)
      note_view_problem(e.record->calendar, "event \"" + one_line_summary(e.record->summary) +
                                                "\": not all of its repeats could be worked out (too many for one "
                                                "view); its dates are shown as far as they were");
    std::sort(kept.walls.begin(), kept.walls.end());
    kept.walls.erase(std::unique(kept.walls.begin(), kept.walls.end()), kept.walls.end());
    if (keep_some_each_day(kept.walls))
      note_view_problem(e.record->calendar, "event \"" + one_line_summary(e.record->summary) +
                                                "\": repeats more than " + std::to_string(MOST_A_DAY) +
                                                " times a day; only the first " + std::to_string(MOST_A_DAY) +
                                                " of each day are shown");
    kept.filled = true;
    kept.from = new_from;
    kept.to = new_to;
  }
  auto first = std::lower_bound(kept.walls.begin(), kept.walls.end(), from);
  auto last = std::upper_bound(first, kept.walls.end(), to);
  result.assign(first, last);
  return result;
}

void expand(const Event& e, const ViewSettings& s, std::int64_t first, std::int64_t last, SharedRuleDates& shared,
            std::vector<std::vector<std::pair<Order, Occurrence>>>& out) {
  // Wall times of the event's zone that can reach [first, last]: a zone is
  // at most a day off local time.
  const CivilSeconds from = (first - 2) * SECONDS_PER_DAY - e.longest - e.moved_later;
  const CivilSeconds to = (last + 3) * SECONDS_PER_DAY + e.moved_earlier;
  std::vector<std::pair<CivilSeconds, CivilSeconds>> dates;  // start, length
  if (e.start.wall >= from && e.start.wall <= to) dates.emplace_back(e.start.wall, e.duration);
  for (CivilSeconds w : rule_starts(e, from, to, shared)) dates.emplace_back(w, e.duration);
  for (const Extra& x : e.rdates)
    if (x.wall >= from && x.wall <= to) dates.emplace_back(x.wall, x.duration.value_or(e.duration));
  std::stable_sort(dates.begin(), dates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < dates.size(); ++i) {
    const CivilSeconds w = dates[i].first;
    if (i > 0 && dates[i - 1].first == w) continue;
    auto hit = [w](const TimeValue& t) { return matches(t, w); };
    if (std::any_of(e.exdates.begin(), e.exdates.end(), hit)) continue;
    if (std::any_of(e.replaced.begin(), e.replaced.end(), hit)) continue;
    const Event::Range* range = range_of(e, w);
    if (range && range->cancelled) continue;
    place(e, w, range && range->duration ? *range->duration : dates[i].second, true, s, first, last, out, range);
  }
}

// Of the versions of one event (same calendar, uid and RECURRENCE-ID) with
// different SEQUENCE numbers only the highest shows: the others are what it
// replaced (RFC 5546). Versions of equal number all show, as nothing says
// which one is newer and none may be lost from sight.
void drop_superseded(std::vector<Event>& events) {
  // Most uids occur once; only those that repeat are looked at closely.
  std::unordered_map<std::string_view, Event*> first;
  first.reserve(events.size());
  std::unordered_map<std::string_view, std::vector<Event*>> by_uid;
  for (Event& e : events) {
    auto [it, added] = first.try_emplace(e.record->uid, &e);
    if (added) continue;
    std::vector<Event*>& group = by_uid[e.record->uid];
    if (group.empty()) group.push_back(it->second);
    group.push_back(&e);
  }
  std::vector<Event*> superseded;  // dropped at the end, as the keys view the records
  for (auto& [uid, group] : by_uid) {
    for (Event* e : group)
      for (const Event* other : group)
        if (other->sequence > e->sequence && other->record->calendar == e->record->calendar &&
            other->recurrence_text == e->recurrence_text) {
          superseded.push_back(e);
          break;
        }
  }
  for (Event* e : superseded) e->record = nullptr;
}

// What a THISANDFUTURE override `e` does to the later dates of `master`.
Event::Range range_from(const Event& e, const Event& master, const TimeValue& named) {
  Event::Range r;
  r.from = named;
  const CivilSeconds start = in_zone(e.start, master.start.zone);
  r.shift = master.start.is_date ? (day_of(start) - day_of(named.wall)) * SECONDS_PER_DAY : start - named.wall;
  if (e.duration != master.duration) r.duration = e.duration;
  r.cancelled = e.cancelled;
  r.record = e.record;
  r.order = e.order;
  return r;
}

std::vector<DayOccurrences> make_days(std::int64_t first, std::int64_t last) {
  std::vector<DayOccurrences> days;
  if (last < first) return days;
  days.reserve(static_cast<std::size_t>(last - first + 1));
  for (std::int64_t d = first; d <= last; ++d) days.push_back({civil_from_days(d), {}});
  return days;
}

}  // namespace

void OccurrenceIndex::Data::read_calendar(const CalendarLooks& c, bool hides_none, EventReader& reader,
                                          std::vector<Event>& events) {
  const std::string& key = *c.key;
  std::vector<std::size_t> sorted_hashes = c.uid_hashes;
  std::sort(sorted_hashes.begin(), sorted_hashes.end());
  const std::unordered_set<std::size_t> versions = repeated_hashes(sorted_hashes);
  auto single_version = [&versions](std::string_view uid) {
    return versions.empty() || !versions.contains(std::hash<std::string_view>()(uid));
  };
  // With every event in the table, each can be read through it. Other
  // versions of an event are read at once, to see which one shows (a UID
  // with escapes may equal another written otherwise).
  const bool asked = hides_none;
  if (asked) {
    asked_calendars.push_back(key);
    uid_hashes[key] = std::move(sorted_hashes);
  }
  if (events.capacity() < events.size() + c.looks.size())
    events.reserve(std::max(events.size() + c.looks.size(), 2 * events.capacity()));
  for (const auto& [vevent_ptr, look] : c.looks) {
    // An event without a UID is loaded under a key of its own and shown
    // like any other; one without a usable start shows on no day.
    if (!look.usable_start) continue;
    const ical::ComponentPtr& vevent = *vevent_ptr;
    if (asked && look.read_when_asked &&
        (!look.has_uid || (single_version(look.uid) && look.uid.find('\\') == std::string_view::npos))) {
      reader.resolve_zones(key, look.dtstart, look.dtend);
      continue;
    }
    if (asked) read_at_once.insert(vevent.get());
    read_at_once_into(key, vevent, reader, events);
  }
}

void OccurrenceIndex::Data::read_at_once_into(const std::string& key, const ical::ComponentPtr& vevent,
                                              EventReader& reader, std::vector<Event>& events) {
  const VeventProps props = read_vevent_props(*vevent);
  const auto start = ical::parse_date_or_datetime(props.dtstart->value());
  Edate date = Edate::from_datetime(*start);
  // One hidden in the table by a later one with the same uid and date
  // gets a record of its own, as it occurs all the same.
  std::size_t position = 0;
  EventDataPtr record = filed_record(vevent, date, position);
  if (!record) {
    try {
      record = make_event_record(key, vevent, date);
    } catch (const std::exception&) {
      return;  // not loadable, so not shown
    }
  }
  events.push_back(reader.read(record, {&record->calendar, record->orderby, day_number(date), position}, props));
}

namespace {

// Gives each series the dates its overrides (RECURRENCE-ID) replace, and
// the later dates a THISANDFUTURE override moves; a cancelled override
// shows nowhere.
void join_overrides(std::vector<Event>& events) {
  std::map<std::pair<std::string_view, std::string_view>, Event*> masters;
  for (Event& e : events)
    if (e.record && e.series) masters[{e.record->calendar, e.record->uid}] = &e;
  for (Event& e : events) {
    if (!e.record || !e.recurrence_id) continue;
    auto it = masters.find({e.record->calendar, e.record->uid});
    if (it == masters.end()) continue;
    Event& master = *it->second;
    const TimeValue named{in_zone(*e.recurrence_id, master.start.zone), e.recurrence_id->is_date, nullptr};
    master.replaced.push_back(named);
    if (e.this_and_future) master.ranges.push_back(range_from(e, master, named));
    if (e.cancelled) e.record = nullptr;  // a cancelled date shows nowhere
  }
  for (auto& [key, master] : masters) {
    if (master->ranges.empty()) continue;
    std::sort(master->ranges.begin(), master->ranges.end(),
              [](const Event::Range& a, const Event::Range& b) { return a.from.wall < b.from.wall; });
    for (const Event::Range& r : master->ranges) {
      master->moved_later = std::max(master->moved_later, r.shift);
      master->moved_earlier = std::max(master->moved_earlier, -r.shift);
      master->longest = std::max(master->longest, r.duration.value_or(0));
    }
  }
}

}  // namespace

void OccurrenceIndex::Data::file_events(std::vector<Event>& events) {
  // Singles by the day of their start as written, so a query reads only
  // those near it; the local times are worked out for those alone.
  std::vector<std::pair<std::int64_t, std::size_t>> by_day;
  by_day.reserve(events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    Event& e = events[i];
    if (!e.record) continue;
    if (e.series) {
      series.push_back(std::move(e));
      continue;
    }
    const std::int64_t start_day = day_of(e.start.wall);
    by_day.emplace_back(start_day, i);
    longest_single_days =
        std::max(longest_single_days, day_of(e.start.wall + std::max<CivilSeconds>(e.duration, 0)) - start_day + 1);
  }
  std::sort(by_day.begin(), by_day.end());
  singles.reserve(by_day.size());
  single_first_day.reserve(by_day.size());
  for (const auto& [day, i] : by_day) {
    singles.push_back(std::move(events[i]));
    single_first_day.push_back(day);
  }
}

void OccurrenceIndex::Data::file_more(std::vector<Event>& events) {
  for (Event& e : events) {
    if (!e.record) continue;
    if (e.series) {
      series.push_back(std::move(e));
      continue;
    }
    const std::int64_t start_day = day_of(e.start.wall);
    longest_single_days =
        std::max(longest_single_days, day_of(e.start.wall + std::max<CivilSeconds>(e.duration, 0)) - start_day + 1);
    const auto at = std::upper_bound(single_first_day.begin(), single_first_day.end(), start_day);
    singles.insert(singles.begin() + (at - single_first_day.begin()), std::move(e));
    single_first_day.insert(at, start_day);
  }
}

namespace {

// The UID of `vevent` as written, if it has one.
std::optional<std::string_view> uid_of(const ical::Component& vevent) {
  for (const auto& item : vevent.items())
    if (const auto* prop = std::get_if<ical::Property>(&item); prop && prop->name() == "UID") return prop->value();
  return std::nullopt;
}

}  // namespace

void OccurrenceIndex::Data::read_uid_again(const std::string& key, const std::string& uid, EventReader& reader,
                                           bool expandrepeats) {
  // Out with what was read of it; record uids of UIDs without escapes are
  // the UIDs as written.
  auto of_uid = [&](const Event& e) { return e.record->calendar == key && e.record->uid == uid; };
  for (const Event& e : series)
    if (of_uid(e)) read_at_once.erase(e.record->veventobj.get());
  std::erase_if(series, of_uid);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < singles.size(); ++i) {
    if (of_uid(singles[i])) {
      read_at_once.erase(singles[i].record->veventobj.get());
      continue;
    }
    if (kept != i) {
      singles[kept] = std::move(singles[i]);
      single_first_day[kept] = single_first_day[i];
    }
    ++kept;
  }
  singles.resize(kept);
  single_first_day.resize(kept);

  // In again as the constructor reads them: one plain version when asked,
  // the rest at once.
  const ical::ComponentPtr* tree = CalendarsTable.find(key);
  if (!tree || !*tree) return;
  const std::vector<std::size_t>& hashes = uid_hashes.at(key);
  const auto same = std::equal_range(hashes.begin(), hashes.end(), std::hash<std::string_view>()(uid));
  const bool single_version = same.second - same.first < 2;
  std::vector<Event> events;
  for (const auto& item : (*tree)->items()) {
    const auto* child = std::get_if<ical::ComponentPtr>(&item);
    if (!child || (*child)->name() != "VEVENT" || uid_of(**child) != std::string_view(uid)) continue;
    // A version the index held out of sight (superseded, cancelled) is
    // noted as read at once all the same: it is read anew here.
    read_at_once.erase(child->get());
    const QuickLook look = quick_look(**child, expandrepeats);
    if (!look.usable_start) continue;
    if (look.read_when_asked && single_version) {
      reader.resolve_zones(key, look.dtstart, look.dtend);
      continue;
    }
    read_at_once.insert(child->get());
    read_at_once_into(key, *child, reader, events);
  }
  drop_superseded(events);
  if (expandrepeats) join_overrides(events);
  file_more(events);
}

void OccurrenceIndex::Data::renumber(const Edate& date) {
  const std::int64_t day = day_number(date);
  auto at_date = [&](const EventDataPtr& record, Order& order) {
    if (order.date != day) return;
    std::size_t position = 0;
    if (filed_record(record->veventobj, date, position)) order.position = position;
  };
  for (Event& e : singles) at_date(e.record, e.order);
  for (Event& e : series) {
    at_date(e.record, e.order);
    for (Event::Range& r : e.ranges) at_date(r.record, r.order);
  }
}

OccurrenceIndex::OccurrenceIndex(const ViewSettings& settings)
    : settings_(settings), data_(std::make_unique<Data>()) {
  // Without repeats, spans or zones every event stays on its table date,
  // which the queries read directly.
  if (!settings_.expandrepeats && !settings_.spandays && !settings_.localzones) return;
  std::size_t usable = 0;
  const std::vector<CalendarLooks> calendars = look_at_calendars(settings_.expandrepeats, usable);
  const std::vector<bool> hides_none = calendars_hiding_none(calendars, usable);
  // Every event of every calendar that is not read when asked, with the
  // record EventsTable holds for it.
  EventReader reader(settings_, data_->zones);
  std::vector<Event> events;
  for (std::size_t i = 0; i < calendars.size(); ++i) data_->read_calendar(calendars[i], hides_none[i], reader, events);
  drop_superseded(events);
  if (settings_.expandrepeats) join_overrides(events);
  data_->file_events(events);
}

OccurrenceIndex::~OccurrenceIndex() = default;

// All the rules of one question together: about a second at the most.
constexpr long QUESTION_STEPS = 1'000'000;

std::vector<DayOccurrences> OccurrenceIndex::days(const Edate& first_date, const Edate& last_date) const {
  const QuestionBudget budget(QUESTION_STEPS);
  const std::int64_t first = day_number(first_date), last = day_number(last_date);
  std::vector<DayOccurrences> days = make_days(first, last);
  if (days.empty()) return days;
  std::vector<std::vector<std::pair<Order, Occurrence>>> slots(days.size());

  if (!settings_.expandrepeats && !settings_.spandays && !settings_.localzones) {
    ZoneResolver no_zones;  // localzones is off: no TZID is looked up
    EventReader reader(settings_, no_zones);
    for (std::int64_t d = first; d <= last; ++d) {
      auto it = EventsTable.find(days[d - first].date);
      if (it == EventsTable.end()) continue;
      std::size_t position = 0;
      for (const auto& [uid, record] : it->second) {
        // Spans and zones are off: the start's own day is this table date.
        const Event e = reader.read(record, {&record->calendar, record->orderby, d, position++});
        place(e, e.start.wall, e.duration, false, settings_, first, last, slots);
      }
    }
  } else {
    if (!data_->asked_calendars.empty()) {
      EventReader reader(settings_, data_->zones);
      for (std::int64_t d = first - ASKED_DAYS - ZONE_DAYS; d <= last + ZONE_DAYS; ++d) {
        auto it = EventsTable.find(civil_from_days(d));
        if (it == EventsTable.end()) continue;
        std::size_t position = 0;
        for (const auto& [uid, record] : it->second) {
          const std::size_t here = position++;
          if (!data_->read_when_asked(*record)) continue;
          const Event e = reader.read(record, {&record->calendar, record->orderby, d, here});
          place(e, e.start.wall, e.duration, false, settings_, first, last, slots);
        }
      }
    }
    const auto& firsts = data_->single_first_day;
    auto it = std::lower_bound(firsts.begin(), firsts.end(), first - data_->longest_single_days - ZONE_DAYS);
    for (std::size_t i = it - firsts.begin(); i < firsts.size() && firsts[i] <= last + ZONE_DAYS; ++i) {
      const Event& e = data_->singles[i];
      place(e, e.start.wall, e.duration, false, settings_, first, last, slots);
    }
    for (const Event& e : data_->series) expand(e, settings_, first, last, data_->shared, slots);
  }

  for (std::size_t i = 0; i < days.size(); ++i) {
    sort_day(slots[i], settings_.showtimes);
    days[i].occurrences.reserve(slots[i].size());
    for (auto& item : slots[i]) days[i].occurrences.push_back(std::move(item.second));
  }
  return days;
}

const Event* OccurrenceIndex::event_of(const EventData& record, std::optional<Event>& asked) const {
  auto& by_record = data_->by_record;
  if (by_record.empty()) {
    for (const Event& e : data_->singles) by_record.emplace(e.record.get(), &e);
    for (const Event& e : data_->series) by_record.emplace(e.record.get(), &e);
  }
  if (const auto found = by_record.find(&record); found != by_record.end()) return found->second;
  const auto date = filed_date(record);
  if (!date || !data_->read_when_asked(record)) return nullptr;  // cancelled or replaced: shown nowhere
  const EventDataPtr* filed = EventsTable.at(*date).find(record.uid);
  EventReader reader(settings_, data_->zones);
  asked = reader.read(*filed, {&record.calendar, record.orderby, day_number(*date), 0});
  return &*asked;
}

std::optional<std::int64_t> OccurrenceIndex::own_day_in(const Event& e, const EventData& record, std::int64_t first,
                                                        std::int64_t last, bool latest) const {
  if (last < first) return std::nullopt;
  std::vector<std::vector<std::pair<Order, Occurrence>>> slots(static_cast<std::size_t>(last - first + 1));
  expand(e, settings_, first, last, data_->shared, slots);
  auto shows = [&](std::size_t i) {
    return std::any_of(slots[i].begin(), slots[i].end(), [&record](const auto& item) {
      return item.second.record.get() == &record && item.second.first_day;
    });
  };
  if (latest) {
    for (std::size_t i = slots.size(); i-- > 0;)
      if (shows(i)) return first + static_cast<std::int64_t>(i);
  } else {
    for (std::size_t i = 0; i < slots.size(); ++i)
      if (shows(i)) return first + static_cast<std::int64_t>(i);
  }
  return std::nullopt;
}

std::optional<Edate> OccurrenceIndex::first_day_of(const EventData& record) const {
  if (!settings_.expandrepeats && !settings_.spandays && !settings_.localzones) return std::nullopt;
  const QuestionBudget budget(QUESTION_STEPS);
  std::optional<Event> asked;
  const Event* found = event_of(record, asked);
  if (!found) return std::nullopt;
  const Event& e = *found;
  const std::int64_t start_day = day_of(to_local(e.start.wall, e.start, settings_));
  const CivilSeconds w = e.start.wall;
  auto hit = [w](const TimeValue& t) { return matches(t, w); };
  const bool start_shown = !e.series || (std::none_of(e.exdates.begin(), e.exdates.end(), hit) &&
                                         std::none_of(e.replaced.begin(), e.replaced.end(), hit) &&
                                         !range_of(e, w));
  if (start_shown) return civil_from_days(start_day);
  for (std::int64_t first = start_day; first < start_day + 10 * 366; first += 366)
    if (const auto day = own_day_in(e, record, first, first + 365, false)) return civil_from_days(*day);
  return std::nullopt;
}

std::optional<Edate> OccurrenceIndex::next_day_of(const EventData& record, const Edate& from) const {
  if (!settings_.expandrepeats && !settings_.spandays && !settings_.localzones) return std::nullopt;
  std::optional<Event> asked;
  const Event* found = event_of(record, asked);
  if (!found) return std::nullopt;
  const Event& e = *found;
  if (!e.series) return first_day_of(record);
  const QuestionBudget budget(QUESTION_STEPS);
  const std::int64_t start_day = day_of(to_local(e.start.wall, e.start, settings_));
  const std::int64_t from_day = std::max(day_number(from), start_day);
  // Ahead: a year at a time, as far as a first date is looked for.
  for (std::int64_t first = from_day; first < from_day + 10 * 366; first += 366)
    if (const auto day = own_day_in(e, record, first, first + 365, false)) return civil_from_days(*day);
  // Behind: from the latest date the series can have (when its rules say
  // so without stepping) back towards its start.
  CivilSeconds latest = e.start.wall;
  bool bounded = true;
  for (const RecurrenceRule& rule : e.rules) {
    const auto last = rule.latest_start(e.start.wall);
    if (!last) bounded = false;
    else latest = std::max(latest, *last);
  }
  for (const Extra& x : e.rdates) latest = std::max(latest, x.wall);
  std::int64_t last = day_number(from) - 1;
  if (bounded) last = std::min(last, day_of(latest + e.moved_later) + ZONE_DAYS);
  constexpr int MOST_YEARS_BACK = 100;
  for (int year = 0; year < MOST_YEARS_BACK && last >= start_day; ++year, last -= 366)
    if (const auto day = own_day_in(e, record, std::max(start_day, last - 365), last, true))
      return civil_from_days(*day);
  return first_day_of(record);
}

bool OccurrenceIndex::take_in(const std::string& calendar, const ical::Component* left,
                              const ical::Component* came) {
  // Without repeats, spans and zones the index holds nothing: the table is read.
  if (!settings_.expandrepeats && !settings_.spandays && !settings_.localzones) return true;
  const auto hashes = data_->uid_hashes.find(calendar);
  if (hashes == data_->uid_hashes.end()) return false;  // a calendar read at once whole
  std::vector<std::size_t>& sorted = hashes->second;
  auto uid_hash = [](const QuickLook& look) { return std::hash<std::string_view>()(look.uid); };
  std::optional<QuickLook> gone, new_one;
  if (left) gone = quick_look(*left, settings_.expandrepeats);
  if (came) new_one = quick_look(*came, settings_.expandrepeats);
  // An event without a UID is found again by its component alone: only a
  // plain one, read when asked, is taken in.
  auto plain = [](const QuickLook& look) { return look.usable_start && look.read_when_asked; };
  if (gone && !gone->has_uid && (data_->read_at_once.contains(left) || !plain(*gone))) return false;
  if (new_one && !new_one->has_uid && !plain(*new_one)) return false;
  // A UID with escapes may equal another written otherwise.
  auto escaped = [](const std::optional<QuickLook>& look) {
    return look && look->has_uid && look->uid.find('\\') != std::string_view::npos;
  };
  if (escaped(gone) || escaped(new_one)) return false;
  if (gone && gone->has_uid) {
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), uid_hash(*gone));
    if (at == sorted.end() || *at != uid_hash(*gone)) return false;  // not the event the index saw
    sorted.erase(at);
  }
  if (new_one && new_one->has_uid) {
    const std::size_t h = uid_hash(*new_one);
    sorted.insert(std::lower_bound(sorted.begin(), sorted.end(), h), h);
  }
  data_->read_at_once.erase(left);
  data_->by_record.clear();  // it points into the events about to move

  // The events of the UIDs touched (a series with its overrides, the
  // versions of one event) are read again from the calendar.
  EventReader reader(settings_, data_->zones);
  std::vector<std::string> uids;
  if (gone && gone->has_uid) uids.emplace_back(gone->uid);
  if (new_one && new_one->has_uid && (uids.empty() || uids.front() != new_one->uid)) uids.emplace_back(new_one->uid);
  for (const std::string& uid : uids) data_->read_uid_again(calendar, uid, reader, settings_.expandrepeats);
  if (new_one && !new_one->has_uid) reader.resolve_zones(calendar, new_one->dtstart, new_one->dtend);

  // The records filed beside them moved up or down their dates.
  for (const auto& look : {gone, new_one})
    if (look && look->usable_start)
      data_->renumber(Edate::from_datetime(*ical::parse_date_or_datetime(look->dtstart->value())));
  return true;
}

std::vector<DayOccurrences> occurrences_in(const Edate& first, const Edate& last, const ViewSettings& settings) {
  return OccurrenceIndex(settings).days(first, last);
}

bool shows_start_time(const Occurrence& o) { return is_timed_start(o); }

std::string start_time_text(const Occurrence& o) {
  const int h = o.start.hour % 100, m = o.start.minute % 100;  // by hand: an agenda prints thousands
  return {static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10), ':', static_cast<char>('0' + m / 10),
          static_cast<char>('0' + m % 10)};
}

}  // namespace mobrin
