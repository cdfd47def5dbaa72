#include "store/series_edit.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "ical/datetime.h"
#include "ical/text.h"
#include "store/civil_time.h"
#include "store/edit.h"
#include "store/queries.h"
#include "store/store_edit.h"
#include "store/tables.h"
#include "store/zones.h"

namespace mobrin {
namespace {

const ical::ComponentPtr& calendar_of(const EventData& record) {
  const ical::ComponentPtr* cal = CalendarsTable.find(record.calendar);
  if (!cal || !*cal) throw std::out_of_range("no calendar named " + record.calendar);
  return *cal;
}

bool has_uid(const ical::Component& vevent, const std::string& uid) {
  const ical::Property* p = vevent.find("UID");
  return p && ical::text_unescape(p->value()) == uid;
}

bool is_series(const ical::Component& vevent) {
  return !vevent.has("RECURRENCE-ID") && (vevent.has("RRULE") || vevent.has("RDATE"));
}

// The VEVENTs of `calendar` with this UID, in file order.
std::vector<ical::ComponentPtr> events_with_uid(const ical::Component& calendar, const std::string& uid) {
  std::vector<ical::ComponentPtr> found;
  for (const auto& item : calendar.items())
    if (const auto* child = std::get_if<ical::ComponentPtr>(&item))
      if ((*child)->name() == "VEVENT" && has_uid(**child, uid)) found.push_back(*child);
  return found;
}

// A DATE or DATE-TIME property as written, with the zone it is written in:
// UTC for a trailing Z, its TZID's zone, else none (DATE, floating, a TZID
// not known), when the time is taken as written.
struct Written {
  CivilSeconds wall = 0;
  bool has_time = false;
  bool utc = false;
  const Zone* zone = nullptr;
};

Written read_written(const ical::Property& p, const std::string& calendar, ZoneResolver& zones) {
  const std::string_view raw = p.value();
  const auto v = ical::parse_date_or_datetime(raw);
  if (!v) throw std::logic_error(std::string(p.name()) + " of an event of " + calendar + " is no date");
  Written w{civil_seconds(*v), v->has_time, false, nullptr};
  if (!w.has_time) return w;
  w.utc = ical::is_utc(raw);
  if (w.utc) w.zone = &utc_zone();
  else if (const auto tzid = p.param("TZID")) w.zone = zones.find(calendar, *CalendarsTable.at(calendar), *tzid);
  return w;
}

// `w` as a wall time of `target`.
CivilSeconds wall_in(const Written& w, const Zone* target) {
  if (!w.zone || !target || w.zone == target) return w.wall;
  return target->from_utc(w.zone->to_utc(w.wall));
}

// A wall time of `source` as a wall time of `w`'s zone.
CivilSeconds wall_back(CivilSeconds wall, const Zone* source, const Written& w) {
  if (!w.zone || !source || w.zone == source) return wall;
  return w.zone->from_utc(source->to_utc(wall));
}

std::string format_value(CivilSeconds wall, bool has_time, bool utc) {
  const ical::DateTimeValue v = civil_value(wall, has_time);
  if (!has_time) return ical::format_date(v.year, v.month, v.day);
  return ical::format_datetime(v.year, v.month, v.day, v.hour, v.minute, v.second) + (utc ? "Z" : "");
}

// The date an override's RECURRENCE-ID names, as a wall time of the
// series' start in its value type: what an EXDATE of that date holds.
CivilSeconds named_date(const Written& named, const Written& series_start) {
  CivilSeconds wall = wall_in(named, series_start.zone);
  if (series_start.has_time && !named.has_time)  // a DATE naming a timed date: its time of day
    wall += series_start.wall - day_of(series_start.wall) * SECONDS_PER_DAY;
  if (!series_start.has_time) wall = day_of(wall) * SECONDS_PER_DAY;
  return wall;
}

void remove_event(const EventDataPtr& record) { apply(StoreEdit::remove(record)); }

// The earliest later date (as a wall time of the series' start) that the
// THISANDFUTURE override `record` stands for after `named`, looked for in
// the ten years from there.
std::optional<CivilSeconds> next_date_of_range(const EventData& record, CivilSeconds named,
                                               const ViewSettings& settings) {
  ViewSettings s = settings;
  s.expandrepeats = true;
  const OccurrenceIndex index(s);
  // A local day lies at most a day from the same moment in another zone.
  const std::int64_t start = day_of(named) - 2;
  for (std::int64_t first = start; first < start + 10 * 366; first += 366) {
    std::optional<CivilSeconds> next;
    for (const DayOccurrences& day : index.days(civil_from_days(first), civil_from_days(first + 365)))
      for (const Occurrence& o : day.occurrences) {
        if (!o.repeating || !o.record || o.record->veventobj != record.veventobj) continue;
        const CivilSeconds w = civil_seconds(o.instance);
        if (w > named && (!next || w < *next)) next = w;
      }
    if (next) return next;
  }
  return std::nullopt;
}

// Makes the THISANDFUTURE override `record` name `to` instead of `from`
// (both wall times of the series' start), its start and end moved by as
// much in the series' zone, so that every later date stays where it was.
void move_range(const EventDataPtr& record, const ical::Property& series_dtstart, const Written& series_start,
                CivilSeconds from, CivilSeconds to, ZoneResolver& zones) {
  ical::Component& vevent = *record->veventobj;
  const ical::Property* rid = vevent.find("RECURRENCE-ID");
  const Written named = read_written(*rid, record->calendar, zones);
  // Its parameters stay when it is written as the series' start is.
  const bool same_form = named.has_time == series_start.has_time && named.utc == series_start.utc &&
                         rid->param("TZID") == series_dtstart.param("TZID");
  std::string rid_params(same_form ? rid->params() : series_dtstart.params());
  if (!same_form) rid_params += std::string(rid_params.empty() ? "" : ";") + "RANGE=THISANDFUTURE";
  struct Change {
    std::string name, params, value;
  };
  std::vector<Change> changes{{"RECURRENCE-ID", rid_params, format_value(to, series_start.has_time, series_start.utc)}};
  for (const char* name : {"DTSTART", "DTEND"}) {
    const ical::Property* p = vevent.find(name);
    if (!p) continue;
    const Written w = read_written(*p, record->calendar, zones);
    const CivilSeconds moved = wall_back(wall_in(w, series_start.zone) + (to - from), series_start.zone, w);
    changes.push_back({name, std::string(p->params()), format_value(moved, w.has_time, w.utc)});
  }
  auto moved = std::make_shared<ical::Component>(vevent);
  for (const Change& c : changes) replace_vevent_property(*moved, c.name, c.value, c.params);
  apply(StoreEdit::replace(record, moved));
}

}  // namespace

ical::ComponentPtr series_of(const EventData& record) {
  if (!record.veventobj) return nullptr;
  if (is_series(*record.veventobj)) return record.veventobj;
  const ical::ComponentPtr* calendar = CalendarsTable.find(record.calendar);
  if (!calendar || !*calendar || !record.veventobj->has("UID")) return nullptr;
  for (const ical::ComponentPtr& vevent : events_with_uid(**calendar, record.uid))
    if (is_series(*vevent)) return vevent;
  return nullptr;
}

bool is_series_override(const EventData& record) {
  return record.veventobj && record.veventobj->has("RECURRENCE-ID") && series_of(record);
}

void remove_series_date(const EventDataPtr& record, const Occurrence& shown, const ViewSettings& settings) {
  if (!record->veventobj) throw std::logic_error("event " + record->uid + " has no component");
  const ical::ComponentPtr series = series_of(*record);
  if (!series) throw std::logic_error("event " + record->uid + " belongs to no series");
  // A date of the series, or a later date an override stands for: the
  // occurrence knows its original date.
  if (series == record->veventobj || shown.repeating) return add_exdate(record->calendar, *series, shown.instance);

  // The override's own date.
  ZoneResolver zones;
  if (!series->has("DTSTART")) throw std::logic_error("series " + record->uid + " has no DTSTART");
  const ical::Property series_dtstart = *series->find("DTSTART");  // a copy: the series changes below
  const Written series_start = read_written(series_dtstart, record->calendar, zones);
  const ical::Property* rid = record->veventobj->find("RECURRENCE-ID");
  const CivilSeconds named = named_date(read_written(*rid, record->calendar, zones), series_start);
  const auto range = rid->param("RANGE");
  const std::optional<CivilSeconds> next =
      range && iequals(*range, "THISANDFUTURE") ? next_date_of_range(*record, named, settings) : std::nullopt;
  add_exdate(record->calendar, *series, civil_value(named, series_start.has_time));
  if (next) move_range(record, series_dtstart, series_start, named, *next, zones);
  else remove_event(record);
}

void delete_whole_series(const EventDataPtr& record) {
  const ical::ComponentPtr& calendar = calendar_of(*record);
  if (!record->veventobj || !record->veventobj->has("UID")) {
    remove_event(record);
    return;
  }
  const std::vector<ical::ComponentPtr> events = events_with_uid(*calendar, record->uid);
  if (std::find(events.begin(), events.end(), record->veventobj) == events.end())
    throw std::logic_error("event " + record->uid + " is not in calendar " + record->calendar);
  for (const ical::ComponentPtr& vevent : events)
    apply(StoreEdit::remove(vevent == record->veventobj ? record : record_holding(record->calendar, *vevent)));
}

}  // namespace mobrin
