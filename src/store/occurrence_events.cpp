/*
 * Turns VEVENT properties into Event values: a start on a wall clock with its zone, a length in
 * seconds, and repeat dates on the start's clock. EventReader keeps the current calendar's zone
 * lookups, dropped when enter sees another calendar, and parsed rules by their text, which outlast
 * that change. quick_look is a cheaper pass that resolves no zones and reports whether an event
 * read as a single one ends by the next day.
 */
#include "store/occurrence_events.h"

#include <algorithm>
#include <cstdlib>
#include <variant>

#include "ical/datetime.h"
#include "ical/text.h"
#include "store/duration_value.h"
#include "store/tables.h"
#include "store/view_notices.h"

namespace mobrin::occ {
namespace {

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

}  // namespace

// Dates, floating times and times of an unknown zone have nothing to convert from and keep their
// wall time. 12:00Z in July becomes 14:00 for a Berlin target.
CivilSeconds in_zone(const TimeValue& v, const Zone* target) {
  if (v.is_date || !v.zone || !target || v.zone == target) return v.wall;
  return target->from_utc(v.zone->to_utc(v.wall));
}

Event EventReader::read(const EventDataPtr& record, const Order& order) {
  return read(record, order, read_vevent_props(*record->veventobj));
}

Event EventReader::read(const EventDataPtr& record, const Order& order, const VeventProps& p) {
  Event e;
  e.record = record;
  e.order = order;
  // Has to come before the first value(), which looks a TZID up in this calendar's tree.
  enter(record->calendar);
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

void EventReader::enter(const std::string& calendar) {
  if (calendar == calendar_) return;  // events come calendar by calendar
  calendar_ = calendar;
  tree_ = CalendarsTable.find(calendar_);
  // A TZID belongs to its calendar: another may define the same name differently.
  recent_.clear();
  resolved_params_.clear();
}

// Called for the zone lookups value() makes; the values themselves are dropped.
void EventReader::resolve_zones(const std::string& calendar, const ical::Property* dtstart,
                                const ical::Property* dtend) {
  if (!settings_.localzones) return;
  enter(calendar);
  for (const ical::Property* p : {dtstart, dtend}) {
    // Most events repeat the parameters of one before them.
    if (!p || p->params().empty()) continue;
    const std::string_view raw = p->value();
    if (raw.empty() || ical::is_utc(raw)) continue;
    if (std::find(resolved_params_.begin(), resolved_params_.end(), p->params()) != resolved_params_.end()) continue;
    const auto v = value(*p, raw);
    // Only a date-time is remembered, because value() returns before the zone lookup for a date.
    // Past 64 entries parameters are still resolved, just not remembered, which bounds the search
    // above.
    if (v && !v->is_date && resolved_params_.size() < 64) resolved_params_.push_back(p->params());
  }
}

std::optional<TimeValue> EventReader::value(const ical::Property& p, std::string_view raw) {
  auto v = ical::parse_date_or_datetime(raw);
  if (!v) return std::nullopt;
  TimeValue t;
  t.wall = civil_seconds(*v);
  t.is_date = !v->has_time;
  if (t.is_date || !settings_.localzones) return t;
  if (ical::is_utc(raw)) t.zone = &utc_zone();
  else if (auto tzid = p.param("TZID"); tzid && tree_ && *tree_)
    t.zone = zone(*tzid);
  return t;
}

const Zone* EventReader::zone(const std::string& tzid) {
  for (const auto& [name, known] : recent_)
    if (name == tzid) return known;
  const Zone* found = zones_.find(calendar_, **tree_, tzid);
  // A null result is kept too, so a TZID that was not found is not looked up again for the next
  // event.
  recent_.emplace_back(tzid, found);
  return found;
}

// DTEND wins over DURATION, and one that cannot be read gives 0 without trying DURATION. An end
// before the start gives a negative length.
CivilSeconds EventReader::length(const VeventProps& p, const TimeValue& start) {
  if (const ical::Property* dtend = p.dtend) {
    if (auto end = value(*dtend, dtend->value())) {
      if (start.is_date) {
        // A DATE-TIME end of an all-day event (which RFC 5545 does not
        // allow) reaches the local day it falls in, unless at midnight.
        CivilSeconds wall = end->wall;
        if (!end->is_date && end->zone && settings_.localzones)
          wall = local_zone().from_utc(end->zone->to_utc(wall));
        // Counts whole days: from 4 March, an end on 5 March at 15:00 gives 6 - 4 = 2 days, and
        // one at 00:00 gives 1.
        const std::int64_t past = day_of(wall) + (wall % SECONDS_PER_DAY != 0 ? 1 : 0);
        return (past - day_of(start.wall)) * SECONDS_PER_DAY;
      }
      // A difference of wall clocks, not elapsed time: 22:00 to 06:00 is 8 hours even on the night
      // summer time starts.
      return in_zone(*end, start.zone) - start.wall;
    }
    return 0;
  }
  if (p.duration)
    if (auto d = parse_duration_seconds(p.duration->value())) return *d;
  return 0;
}

void EventReader::read_repeats(const VeventProps& props, Event& e) {
  for (const ical::Property* p : props.rrules) {
    // Many events repeat by the same rule text: it is read once.
    auto known = rules_.find(p->value());
    if (known == rules_.end()) known = rules_.emplace(p->value(), RecurrenceRule(p->value())).first;
    // A rule that gives no date is left out of e.rules, so without another rule or an RDATE the
    // event is no series.
    if (known->second.valid() && !known->second.can_give_dates(e.start.wall)) {
      note_view_problem(e.record->calendar, "event \"" + one_line_summary(e.record->summary) +
                                                "\": repeat rule \"" + std::string(p->value().substr(0, 80)) +
                                                "\" can never give a date; shown once, at its start");
    } else if (known->second.valid()) {
      e.rules.push_back(known->second);
    } else if (auto why = known->second.problem_text(p->value()); why && e.record) {
      note_view_problem(e.record->calendar, "event \"" + one_line_summary(e.record->summary) + "\": " + *why);
    }
  }
  for (const ical::Property* p : props.rdates)
    for (std::string_view part : split_commas(p->value())) {
      const std::size_t slash = part.find('/');
      auto v = value(*p, part.substr(0, slash));
      if (!v) continue;
      Extra x{in_zone(*v, e.start.zone), std::nullopt};
      if (slash != std::string_view::npos) {
        const std::string_view rest = part.substr(slash + 1);
        // A period's second half is a length or an end: 09:00/PT1H gives 3600, 09:00/11:00 gives
        // 7200. If neither can be read, the extra date stays without a length of its own.
        if (auto d = parse_duration_seconds(rest)) x.duration = *d;
        else if (auto end = value(*p, rest)) x.duration = in_zone(*end, e.start.zone) - x.wall;
      }
      e.rdates.push_back(x);
    }
  for (const ical::Property* p : props.exdates)
    for (std::string_view part : split_commas(p->value()))
      if (auto v = value(*p, part)) e.exdates.push_back({in_zone(*v, e.start.zone), v->is_date, nullptr});
  e.series = !e.rules.empty() || !e.rdates.empty();
  // Not below 0 even for an end before the start; a 1-hour event with a 3-hour RDATE period gives
  // 10800.
  e.longest = std::max<CivilSeconds>(e.duration, 0);
  for (const Extra& x : e.rdates) e.longest = std::max(e.longest, x.duration.value_or(0));
}

namespace {

// Whether the length EventReader::length gives an event ends it by the day
// after its start as written: an end of the start's value type, zone and
// form (UTC or not) on that day at the latest, a DURATION of one day at
// most, or no usable end at all.
bool ends_by_next_day(const ical::Property& dtstart, const ical::DateTimeValue& start, const ical::Property* dtend,
                      const ical::Property* duration) {
  if (dtend) {
    const auto end = ical::parse_date_or_datetime(dtend->value());
    if (!end) return true;
    // Comparing days as written only works when both are in the same form and zone; otherwise the
    // answer is false without converting.
    if (end->has_time != start.has_time || ical::is_utc(dtend->value()) != ical::is_utc(dtstart.value())) return false;
    if (dtend->params() != dtstart.params() && dtend->param("TZID") != dtstart.param("TZID")) return false;
    return day_of(civil_seconds(*end)) <= day_of(civil_seconds(start)) + 1;
  }
  if (duration) {
    const auto d = parse_duration_seconds(duration->value());
    return !d || *d <= SECONDS_PER_DAY;
  }
  return true;
}

}  // namespace

QuickLook quick_look(const ical::Component& vevent, bool expandrepeats) {
  const VeventProps p = read_vevent_props(vevent);
  QuickLook q;
  // These point into `vevent`, so the result must not outlive it.
  q.dtstart = p.dtstart;
  q.dtend = p.dtend;
  q.has_uid = p.uid != nullptr;
  if (p.uid) q.uid = p.uid->value();
  const bool repeats = !p.rrules.empty() || !p.rdates.empty();
  const auto start = q.dtstart ? ical::parse_date_or_datetime(q.dtstart->value()) : std::nullopt;
  q.usable_start = start.has_value();
  // With expandrepeats off, a repeating event goes on to be judged by its first date alone.
  if (!start || p.recurrence_id || (repeats && expandrepeats)) return q;
  q.read_when_asked = ends_by_next_day(*q.dtstart, *start, q.dtend, p.duration);
  return q;
}

}  // namespace mobrin::occ
