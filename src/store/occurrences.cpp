#include "store/occurrences.h"

#include <algorithm>
#include <map>
#include <optional>
#include <cstdlib>
#include <tuple>
#include <variant>
#include <unordered_map>
#include <string_view>

#include "ical/component.h"
#include "store/civil_time.h"
#include "ical/text.h"
#include "store/load.h"
#include "store/recurrence.h"
#include "store/tables.h"
#include "store/zones.h"

namespace mobrin {
namespace {

using namespace std::string_view_literals;

// A DATE or DATE-TIME as written, with the zone it is written in: nullptr
// for DATE, floating times, unknown TZIDs and whenever localzones is off.
struct TimeValue {
  CivilSeconds wall = 0;
  bool is_date = false;
  const Zone* zone = nullptr;
};

// The month window's order: calendar name, ordering date, then the table.
struct Order {
  const std::string* calendar = nullptr;
  Edate orderby;
  std::int64_t date = 0;  // the EventsTable date
  std::size_t position = 0;  // within that date's mapping
};

bool before(const Order& a, const Order& b) {
  if (int c = a.calendar->compare(*b.calendar)) return c < 0;
  if (a.orderby != b.orderby) return a.orderby < b.orderby;
  if (a.date != b.date) return a.date < b.date;
  return a.position < b.position;
}

// Wall time `v` read in `target`'s zone (as written when either is unknown).
CivilSeconds in_zone(const TimeValue& v, const Zone* target) {
  if (v.is_date || !v.zone || !target || v.zone == target) return v.wall;
  return target->from_utc(v.zone->to_utc(v.wall));
}

// [+-]P[nW][nD][T[nH][nM][nS]]; nullopt when malformed.
std::optional<CivilSeconds> parse_duration(std::string_view s) {
  int sign = 1;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    if (s[0] == '-') sign = -1;
    s.remove_prefix(1);
  }
  if (s.empty() || (s[0] != 'P' && s[0] != 'p')) return std::nullopt;
  s.remove_prefix(1);
  CivilSeconds total = 0;
  bool in_time = false, any = false;
  while (!s.empty()) {
    if (s[0] == 'T' || s[0] == 't') {
      in_time = true;
      s.remove_prefix(1);
      continue;
    }
    std::int64_t n = 0;
    std::size_t i = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < 12) n = n * 10 + (s[i++] - '0');
    if (i == 0 || i >= s.size()) return std::nullopt;
    const char unit = static_cast<char>(s[i] & ~0x20);
    if (unit == 'W' && !in_time) total += n * 7 * SECONDS_PER_DAY;
    else if (unit == 'D' && !in_time) total += n * SECONDS_PER_DAY;
    else if (unit == 'H' && in_time) total += n * 3600;
    else if (unit == 'M' && in_time) total += n * 60;
    else if (unit == 'S' && in_time) total += n;
    else return std::nullopt;
    any = true;
    s.remove_prefix(i + 1);
  }
  if (!any) return std::nullopt;
  return sign * total;
}

bool iequal(std::string_view a, std::string_view b) { return ical::iequals(a, b); }

// Splits a list value on commas (DATE, DATE-TIME and PERIOD values hold none).
std::vector<std::string_view> split_commas(std::string_view v) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t comma = v.find(',');
    parts.push_back(v.substr(0, comma));
    if (comma == std::string_view::npos) break;
    v.remove_prefix(comma + 1);
  }
  return parts;
}

struct Extra {  // an RDATE: its start and, for a PERIOD, its own length
  CivilSeconds wall;
  std::optional<CivilSeconds> duration;
};

struct Event {
  EventDataPtr record;
  Order order;
  TimeValue start;
  CivilSeconds duration = 0;  // wall-clock length; 0 when there is no end
  bool cancelled = false;
  long sequence = 0;
  std::optional<TimeValue> recurrence_id;
  std::string_view recurrence_text;  // the RECURRENCE-ID value as written
  bool this_and_future = false;      // its RECURRENCE-ID has RANGE=THISANDFUTURE
  // Only for a series that is expanded:
  bool series = false;
  std::vector<RecurrenceRule> rules;
  std::vector<Extra> rdates;
  std::vector<TimeValue> exdates;        // in the start's zone
  std::vector<TimeValue> replaced;       // overridden dates, in the start's zone
  CivilSeconds longest = 0;              // the longest of its dates
  // An override with RANGE=THISANDFUTURE stands for the date it names and
  // every later one (RFC 5545 3.8.4.4): those move by as much as it moved,
  // take its length when it changed the length, and show its record.
  struct Range {
    TimeValue from;  // its RECURRENCE-ID, in the start's zone
    CivilSeconds shift = 0;
    std::optional<CivilSeconds> duration;
    bool cancelled = false;
    EventDataPtr record;
    Order order;
  };
  std::vector<Range> ranges;  // by `from`
  CivilSeconds moved_later = 0, moved_earlier = 0;  // the largest shifts
  // The rules' starts over [from, to], kept between queries: stepping a
  // rule is the costly part of a query, and page turns ask for
  // neighbouring ranges.
  struct Starts {
    bool filled = false;
    CivilSeconds from = 0, to = 0;
    std::vector<CivilSeconds> walls;
  };
  mutable Starts starts;
};

// The properties the view reads, gathered in one pass over an event.
struct Props {
  const ical::Property* dtstart = nullptr;
  const ical::Property* dtend = nullptr;
  const ical::Property* duration = nullptr;
  const ical::Property* status = nullptr;
  const ical::Property* recurrence_id = nullptr;
  const ical::Property* sequence = nullptr;
  std::vector<const ical::Property*> rrules, rdates, exdates;
};

Props gather(const ical::Component& c) {
  Props p;
  for (const auto& item : c.items()) {
    const auto* prop = std::get_if<ical::Property>(&item);
    if (!prop) continue;
    const std::string_view n = prop->name();
    auto first = [prop](const ical::Property*& slot) {
      if (!slot) slot = prop;
    };
    if (n == "DTSTART"sv) first(p.dtstart);
    else if (n == "DTEND"sv) first(p.dtend);
    else if (n == "DURATION"sv) first(p.duration);
    else if (n == "STATUS"sv) first(p.status);
    else if (n == "RECURRENCE-ID"sv) first(p.recurrence_id);
    else if (n == "SEQUENCE"sv) first(p.sequence);
    else if (n == "RRULE"sv) p.rrules.push_back(prop);
    else if (n == "RDATE"sv) p.rdates.push_back(prop);
    else if (n == "EXDATE"sv) p.exdates.push_back(prop);
  }
  return p;
}
// Reads the times of events from their components.
class EventReader {
 public:
  // Zones found are kept by `zones`, which must outlive the events read.
  EventReader(const ViewSettings& s, ZoneResolver& zones) : settings_(s), zones_(zones) {}

  Event read(const EventDataPtr& record, const Order& order) {
    return read(record, order, gather(*record->veventobj));
  }

  Event read(const EventDataPtr& record, const Order& order, const Props& p) {
    Event e;
    e.record = record;
    e.order = order;
    if (record->calendar != calendar_) {  // events come calendar by calendar
      calendar_ = record->calendar;
      tree_ = CalendarsTable.find(calendar_);
      recent_.clear();
    }
    if (auto v = p.dtstart ? value(*p.dtstart, p.dtstart->value()) : std::nullopt) e.start = *v;
    e.duration = length(p, e.start);
    if (p.status) e.cancelled = iequal(p.status->value(), "CANCELLED");
    if (p.recurrence_id) {
      e.recurrence_id = value(*p.recurrence_id, p.recurrence_id->value());
      e.recurrence_text = p.recurrence_id->value();
      if (auto range = p.recurrence_id->param("RANGE")) e.this_and_future = iequal(*range, "THISANDFUTURE");
    }
    if (p.sequence) e.sequence = std::strtol(std::string(p.sequence->value()).c_str(), nullptr, 10);
    if (settings_.expandrepeats && !e.recurrence_id) read_repeats(p, e);
    return e;
  }

 private:
  std::optional<TimeValue> value(const ical::Property& p, std::string_view raw) {
    auto v = ical::parse_date_or_datetime(raw);
    if (!v) return std::nullopt;
    TimeValue t;
    t.wall = civil_seconds(*v);
    t.is_date = !v->has_time;
    if (t.is_date || !settings_.localzones) return t;
    if (raw.back() == 'Z' || raw.back() == 'z') t.zone = &utc_zone();
    else if (auto tzid = p.param("TZID"); tzid && tree_ && *tree_)
      t.zone = zone(*tzid);
    return t;
  }

  // The calendar's few TZIDs come back with almost every event.
  const Zone* zone(const std::string& tzid) {
    for (const auto& [name, known] : recent_)
      if (name == tzid) return known;
    const Zone* found = zones_.find(calendar_, **tree_, tzid);
    recent_.emplace_back(tzid, found);
    return found;
  }

  CivilSeconds length(const Props& p, const TimeValue& start) {
    if (const ical::Property* dtend = p.dtend) {
      if (auto end = value(*dtend, dtend->value())) {
        if (start.is_date) {
          // A DATE-TIME end of an all-day event (which RFC 5545 does not
          // allow) reaches the local day it falls in, unless at midnight.
          CivilSeconds wall = end->wall;
          if (!end->is_date && end->zone && settings_.localzones)
            wall = local_zone().from_utc(end->zone->to_utc(wall));
          const std::int64_t past = day_of(wall) + (wall % SECONDS_PER_DAY != 0 ? 1 : 0);
          return (past - day_of(start.wall)) * SECONDS_PER_DAY;
        }
        return in_zone(*end, start.zone) - start.wall;
      }
      return 0;
    }
    if (p.duration)
      if (auto d = parse_duration(p.duration->value())) return *d;
    return 0;
  }

  void read_repeats(const Props& props, Event& e) {
    for (const ical::Property* p : props.rrules) {
      // Many events repeat by the same rule text: it is read once.
      auto known = rules_.find(p->value());
      if (known == rules_.end()) known = rules_.emplace(p->value(), RecurrenceRule(p->value())).first;
      if (known->second.valid()) e.rules.push_back(known->second);
    }
    for (const ical::Property* p : props.rdates)
      for (std::string_view part : split_commas(p->value())) {
        const std::size_t slash = part.find('/');
        auto v = value(*p, part.substr(0, slash));
        if (!v) continue;
        Extra x{in_zone(*v, e.start.zone), std::nullopt};
        if (slash != std::string_view::npos) {
          const std::string_view rest = part.substr(slash + 1);
          if (auto d = parse_duration(rest)) x.duration = *d;
          else if (auto end = value(*p, rest)) x.duration = in_zone(*end, e.start.zone) - x.wall;
        }
        e.rdates.push_back(x);
      }
    for (const ical::Property* p : props.exdates)
      for (std::string_view part : split_commas(p->value()))
        if (auto v = value(*p, part)) e.exdates.push_back({in_zone(*v, e.start.zone), v->is_date, nullptr});
    e.series = !e.rules.empty() || !e.rdates.empty();
    e.longest = std::max<CivilSeconds>(e.duration, 0);
    for (const Extra& x : e.rdates) e.longest = std::max(e.longest, x.duration.value_or(0));
  }

  const ViewSettings& settings_;
  ZoneResolver& zones_;
  const ical::ComponentPtr* tree_ = nullptr;
  std::string calendar_;  // the key tree_ was found under
  std::vector<std::pair<std::string, const Zone*>> recent_;  // the zones found in it
  std::unordered_map<std::string_view, RecurrenceRule> rules_;  // by the text they were read from
};

bool is_timed_start(const Occurrence& o) { return o.first_day && o.start.has_time; }

void sort_day(std::vector<std::pair<Order, Occurrence>>& items, bool by_time) {
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return before(a.first, b.first); });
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

struct OccurrenceIndex::Data {
  std::vector<Event> singles;  // shown once each, by the day of their start as written
  std::vector<std::int64_t> single_first_day;
  std::int64_t longest_single_days = 0;  // as written
  std::vector<Event> series;
  ZoneResolver zones;  // the zones the events' times are read in
  // The event of each record, made when first asked for.
  mutable std::unordered_map<const EventData*, const Event*> by_record;
  mutable SharedRuleDates shared;  // the series' rules stepped once per shape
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
    constexpr CivilSeconds NEAR = 183 * SECONDS_PER_DAY;
    if (kept.filled && from <= kept.to + NEAR && to >= kept.from - NEAR) {
      new_from = std::min(from, kept.from) - NEAR;
      new_to = std::max(to, kept.to) + NEAR;
    }
    kept.walls.clear();
    for (const RecurrenceRule& rule : e.rules) {
      if (auto latest = rule.latest_start(e.start.wall); latest && *latest < new_from) continue;
      shared.expand(rule, e.start.wall, e.start.is_date, e.start.zone, new_from, new_to,
                    [&](CivilSeconds w) { kept.walls.push_back(w); });
    }
    std::sort(kept.walls.begin(), kept.walls.end());
    kept.walls.erase(std::unique(kept.walls.begin(), kept.walls.end()), kept.walls.end());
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

OccurrenceIndex::OccurrenceIndex(const ViewSettings& settings)
    : settings_(settings), data_(std::make_unique<Data>()) {
  // Without repeats, spans or zones every event stays on its table date,
  // which the queries read directly.
  if (!settings_.expandrepeats && !settings_.spandays && !settings_.localzones) return;
  EventReader reader(settings_, data_->zones);
  std::vector<Event> events;
  // Every event of every calendar, with the record EventsTable holds for
  // it; one hidden there by a later one with the same uid and date gets a
  // record of its own, as it occurs all the same.
  for (const auto& [key, calendar] : CalendarsTable) {
    const std::vector<ical::ComponentPtr> vevents = calendar->children("VEVENT");
    if (events.capacity() < events.size() + vevents.size())
      events.reserve(std::max(events.size() + vevents.size(), 2 * events.capacity()));
    for (const ical::ComponentPtr& vevent : vevents) {
      const Props props = gather(*vevent);
      const auto start = props.dtstart ? ical::parse_date_or_datetime(props.dtstart->value()) : std::nullopt;
      // An event without a UID is loaded under a key of its own and shown
      // like any other; one without a usable start shows on no day.
      if (!start) continue;
      Edate date = Edate::from_datetime(*start);
      EventDataPtr record;
      std::size_t position = 0;
      if (auto day = EventsTable.find(date); day != EventsTable.end())
        for (const auto& entry : day->second) {
          if (entry.second->veventobj == vevent) {
            record = entry.second;
            break;
          }
          ++position;
        }
      if (!record) {
        try {
          record = make_event_record(key, vevent, date);
        } catch (const std::exception&) {
          continue;  // not loadable, so not shown
        }
      }
      events.push_back(reader.read(record, {&record->calendar, record->orderby, day_number(date), position}, props));
    }
  }
  drop_superseded(events);
  if (settings_.expandrepeats) {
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
  // Singles by the day of their start as written, so a query reads only
  // those near it; the local times are worked out for those alone.
  std::vector<std::pair<std::int64_t, std::size_t>> by_day;
  by_day.reserve(events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    Event& e = events[i];
    if (!e.record) continue;
    if (e.series) {
      data_->series.push_back(std::move(e));
      continue;
    }
    const std::int64_t start_day = day_of(e.start.wall);
    by_day.emplace_back(start_day, i);
    data_->longest_single_days = std::max(
        data_->longest_single_days, day_of(e.start.wall + std::max<CivilSeconds>(e.duration, 0)) - start_day + 1);
  }
  std::sort(by_day.begin(), by_day.end());
  data_->singles.reserve(by_day.size());
  data_->single_first_day.reserve(by_day.size());
  for (const auto& [day, i] : by_day) {
    data_->singles.push_back(std::move(events[i]));
    data_->single_first_day.push_back(day);
  }
}

OccurrenceIndex::~OccurrenceIndex() = default;

std::vector<DayOccurrences> OccurrenceIndex::days(const Edate& first_date, const Edate& last_date) const {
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

std::optional<Edate> OccurrenceIndex::first_day_of(const EventData& record) const {
  if (!settings_.expandrepeats && !settings_.spandays && !settings_.localzones) return std::nullopt;
  auto& by_record = data_->by_record;
  if (by_record.empty()) {
    for (const Event& e : data_->singles) by_record.emplace(e.record.get(), &e);
    for (const Event& e : data_->series) by_record.emplace(e.record.get(), &e);
  }
  const auto found = by_record.find(&record);
  if (found == by_record.end()) return std::nullopt;  // cancelled or replaced: shown nowhere
  const Event& e = *found->second;
  const std::int64_t start_day = day_of(to_local(e.start.wall, e.start, settings_));
  const CivilSeconds w = e.start.wall;
  auto hit = [w](const TimeValue& t) { return matches(t, w); };
  const bool start_shown = !e.series || (std::none_of(e.exdates.begin(), e.exdates.end(), hit) &&
                                         std::none_of(e.replaced.begin(), e.replaced.end(), hit) &&
                                         !range_of(e, w));
  if (start_shown) return civil_from_days(start_day);
  for (std::int64_t first = start_day; first < start_day + 10 * 366; first += 366) {
    const std::int64_t last = first + 365;
    std::vector<std::vector<std::pair<Order, Occurrence>>> slots(static_cast<std::size_t>(last - first + 1));
    expand(e, settings_, first, last, data_->shared, slots);
    for (std::size_t i = 0; i < slots.size(); ++i)
      for (const auto& item : slots[i])
        if (item.second.record.get() == &record && item.second.first_day) return civil_from_days(first + i);
  }
  return std::nullopt;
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
