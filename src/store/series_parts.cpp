/*
 * Turns the date properties of events sharing a UID into wall times that can be compared.
 * read_written parses a property into a Written, wall_in and wall_back carry wall times between
 * its zone and another through UTC, and named_date combines these to express a date in the series
 * start's zone and value type. Dates put through named_date against the same start compare with
 * plain < and ==.
 */
#include "store/series_parts.h"

#include <stdexcept>
#include <variant>

#include "ical/datetime.h"
#include "ical/text.h"
#include "store/tables.h"

namespace mobrin {

const ical::ComponentPtr& calendar_of(const EventData& record) {
  const ical::ComponentPtr* cal = CalendarsTable.find(record.calendar);
  if (!cal || !*cal) throw std::out_of_range("no calendar named " + record.calendar);
  return *cal;
}

namespace {

bool has_uid(const ical::Component& vevent, const std::string& uid) {
  const ical::Property* p = vevent.find("UID");
  if (!p) return false;
  // Most UIDs hold no escape: compared as written, with nothing copied.
  const std::string_view raw = p->value();
  return raw.find('\\') == std::string_view::npos ? raw == uid : ical::text_unescape(raw) == uid;
}

}  // namespace

bool is_series(const ical::Component& vevent) {
  return !vevent.has("RECURRENCE-ID") && (vevent.has("RRULE") || vevent.has("RDATE"));
}

std::vector<ical::ComponentPtr> events_with_uid(const ical::Component& calendar, const std::string& uid) {
  std::vector<ical::ComponentPtr> found;
  for (const auto& item : calendar.items())
    if (const auto* child = std::get_if<ical::ComponentPtr>(&item))
      if ((*child)->name() == "VEVENT" && has_uid(**child, uid)) found.push_back(*child);
  return found;
}

Written read_written(const ical::Property& p, const std::string& calendar, ZoneResolver& zones) {
  const std::string_view raw = p.value();
  const auto v = ical::parse_date_or_datetime(raw);
  if (!v) throw std::logic_error(std::string(p.name()) + " of an event of " + calendar + " is no date");
  Written w{civil_seconds(*v), v->has_time, false, nullptr};
  // A DATE leaves here without a zone, even if the property has a TZID, so later conversions keep
  // its day as written.
  if (!w.has_time) return w;
  w.utc = ical::is_utc(raw);
  if (w.utc) w.zone = &utc_zone();
  else if (const auto tzid = p.param("TZID")) w.zone = zones.find(calendar, *CalendarsTable.at(calendar), *tzid);
  return w;
}

CivilSeconds wall_in(const Written& w, const Zone* target) {
  // With no zone on either side there is nothing to convert by, so the wall time passes through
  // unchanged.
  if (!w.zone || !target || w.zone == target) return w.wall;
  return target->from_utc(w.zone->to_utc(w.wall));
}

CivilSeconds wall_back(CivilSeconds wall, const Zone* source, const Written& w) {
  if (!w.zone || !source || w.zone == source) return wall;
  return w.zone->from_utc(source->to_utc(wall));
}

std::string format_value(CivilSeconds wall, bool has_time, bool utc) {
  const ical::DateTimeValue v = civil_value(wall, has_time);
  if (!has_time) return ical::format_date(v.year, v.month, v.day);
  return ical::format_datetime(v.year, v.month, v.day, v.hour, v.minute, v.second) + (utc ? "Z" : "");
}

CivilSeconds named_date(const Written& named, const Written& series_start) {
  CivilSeconds wall = wall_in(named, series_start.zone);
  // For a series starting at 09:00, a DATE of 10 March becomes 10 March 09:00: the start's seconds
  // since midnight, 32400, are added.
  if (series_start.has_time && !named.has_time)  // a DATE naming a timed date: its time of day
    wall += series_start.wall - day_of(series_start.wall) * SECONDS_PER_DAY;
  // For an all-day series the time of day is dropped, so 10 March 14:00 names 10 March.
  if (!series_start.has_time) wall = day_of(wall) * SECONDS_PER_DAY;
  return wall;
}

}  // namespace mobrin
