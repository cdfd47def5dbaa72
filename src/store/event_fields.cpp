#include "store/event_fields.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "ical/datetime.h"
#include "ical/text.h"
#include "store/civil_time.h"
#include "store/duration_value.h"
#include "store/event_texts.h"
#include "store/identifiers.h"
#include "store/vevent_props.h"
#include "store/zones.h"

namespace mobrin {
namespace {

// "UTC" for a Z time, else its TZID, else "" (floating).
std::string zone_of(const ical::Property& p) {
  if (ical::is_utc(p.value())) return "UTC";
  return p.param("TZID").value_or("");
}

// A zone named by the fields, for moving times between zones; `zone` is
// null when floating or unknown.
struct KnownZone {
  std::unique_ptr<Zone> owned;
  const Zone* zone = nullptr;
};

KnownZone known_zone(const std::string& name) {
  if (name.empty()) return {};
  if (name == "UTC") return {nullptr, &utc_zone()};
  auto owned = zone_from_name(name);
  const Zone* zone = owned.get();
  return {std::move(owned), zone};
}

// The last day of an all-day event starting on day `first`.
std::int64_t last_day(const VeventProps& p, std::int64_t first) {
  std::int64_t last = first;
  if (p.dtend) {
    if (auto end = ical::parse_date_or_datetime(p.dtend->value())) {
      // The day after the last; an end with a time reaches its own day
      // unless it is midnight.
      const CivilSeconds s = civil_seconds(*end);
      last = day_of(s) - (s % SECONDS_PER_DAY == 0 ? 1 : 0);
    }
  } else if (p.duration) {
    if (auto d = parse_duration_value(p.duration->value())) {
      const std::int64_t days = d->days + (d->seconds + SECONDS_PER_DAY - 1) / SECONDS_PER_DAY;
      last = first + days - 1;
    }
  }
  return std::max(last, first);
}

// The end of a timed event starting at wall time `start` in `zone`.
CivilSeconds timed_end(const VeventProps& p, CivilSeconds start, const std::string& zone) {
  if (p.dtend) {
    const auto end = ical::parse_date_or_datetime(p.dtend->value());
    if (!end) return start;
    const CivilSeconds wall = civil_seconds(*end);
    const std::string end_zone = end->has_time ? zone_of(*p.dtend) : zone;
    if (end_zone == zone) return wall;
    const KnownZone from = known_zone(end_zone), to = known_zone(zone);
    if (!from.zone || !to.zone) return wall;  // taken as written
    return to.zone->from_utc(from.zone->to_utc(wall));
  }
  if (p.duration) {
    const auto d = parse_duration_value(p.duration->value());
    if (!d) return start;
    // Days follow the wall clock; the seconds are exact (RFC 5545 3.3.6).
    const CivilSeconds wall = start + d->days * SECONDS_PER_DAY;
    const KnownZone z = known_zone(zone);
    if (!z.zone || d->seconds == 0) return wall + d->seconds;
    return z.zone->from_utc(z.zone->to_utc(wall) + d->seconds);
  }
  return start;
}

// A property's parameters and value as the fields write them.
struct Written {
  std::string params, value;
  bool operator==(const Written&) const = default;
};

// A TZID parameter: quoted when the name holds a character a parameter
// value may not hold bare.
std::string tzid_param(const std::string& zone) {
  if (zone.find_first_of(":;,") == std::string::npos) return "TZID=" + zone;
  return "TZID=\"" + zone + "\"";
}

Written time_form(const WallTime& w, const std::string& zone) {
  std::string value = ical::format_datetime(w.date.year, w.date.month, w.date.day, w.hour, w.minute, w.second);
  if (zone == "UTC") return {"", value + "Z"};
  if (zone.empty()) return {"", value};
  return {tzid_param(zone), value};
}

Written date_form(std::int64_t day) {
  const Edate d = civil_from_days(day);
  return {"VALUE=DATE", ical::format_date(d.year, d.month, d.day)};
}

Written start_form(const EventFields& f) {
  return f.all_day ? date_form(day_number(f.start.date)) : time_form(f.start, f.zone);
}

Written end_form(const EventFields& f) {
  return f.all_day ? date_form(day_number(f.end.date) + 1) : time_form(f.end, f.zone);
}

// The length of the fields as a DURATION: whole days of the wall clock,
// and the rest exact, as the zone's offsets make it.
DurationValue length_of(const EventFields& f) {
  if (f.all_day) return {day_number(f.end.date) - day_number(f.start.date) + 1, 0};
  const CivilSeconds start = civil_of(f.start), end = civil_of(f.end);
  const std::int64_t days = (end - start) / SECONDS_PER_DAY;
  const CivilSeconds after_days = start + days * SECONDS_PER_DAY;
  const KnownZone z = known_zone(f.zone);
  if (!z.zone) return {days, end - after_days};
  return {days, z.zone->to_utc(end) - z.zone->to_utc(after_days)};
}

bool real_day(const Edate& d) { return d.year >= 1 && d.year <= 9999 && ical::is_real_date(d.year, d.month, d.day); }

bool real_time(const WallTime& w) {
  return w.hour >= 0 && w.hour <= 23 && w.minute >= 0 && w.minute <= 59 && w.second >= 0 && w.second <= 59;
}

bool same_reminders(const std::vector<ical::ComponentPtr>& a, const std::vector<ical::ComponentPtr>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && (!a[i] || !b[i] || !ical::same_tree(*a[i], *b[i]))) return false;
  return true;
}

void check(const EventFields& f) {
  if (auto error = fields_error(f)) throw std::invalid_argument(*error);
}

long sequence_of(const ical::Component& vevent) {
  const ical::Property* p = vevent.find("SEQUENCE");
  if (!p) return 0;
  const std::string text(p->value());
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() && n >= 0 ? n : 0;
}

}  // namespace

WallTime wall_of(CivilSeconds s) {
  const ical::DateTimeValue v = civil_value(s, true);
  return {Edate(v.month, v.day, v.year), v.hour, v.minute, v.second};
}

CivilSeconds civil_of(const WallTime& w) {
  return day_number(w.date) * SECONDS_PER_DAY + w.hour * 3600 + w.minute * 60 + w.second;
}

EventFields read_fields(const ical::Component& vevent) {
  const VeventProps p = read_vevent_props(vevent);
  const auto start = p.dtstart ? ical::parse_date_or_datetime(p.dtstart->value()) : std::nullopt;
  if (!start) throw std::invalid_argument("the event has no usable DTSTART");
  EventFields f;
  f.summary = loaded_text(p.summary);
  f.description = loaded_text(p.description);
  f.category = p.categories ? first_list_value(p.categories->value()) : std::string();
  f.location = p.location ? ical::text_unescape(p.location->value()) : std::string();
  if (!p.rrules.empty()) f.rrule = std::string(p.rrules.front()->value());
  f.reminders = vevent.children("VALARM");
  const CivilSeconds start_wall = civil_seconds(*start);
  f.all_day = !start->has_time;
  f.start = wall_of(start_wall);
  if (f.all_day) {
    f.end = wall_of(last_day(p, day_of(start_wall)) * SECONDS_PER_DAY);
  } else {
    f.zone = zone_of(*p.dtstart);
    f.end = wall_of(timed_end(p, start_wall, f.zone));
  }
  return f;
}

std::optional<std::string> fields_error(const EventFields& f) {
  if (!real_day(f.start.date)) return "Start is no real date";
  if (!real_day(f.end.date)) return "End is no real date";
  if (f.all_day) {
    if (f.end.date < f.start.date) return "End is before Start";
    // The file names the day after the last, which must be a date too.
    if (f.end.date == Edate(12, 31, 9999)) return "End is the last day a calendar can hold; end a day sooner";
    return std::nullopt;
  }
  if (!real_time(f.start)) return "Start is no time of day";
  if (!real_time(f.end)) return "End is no time of day";
  if (civil_of(f.end) < civil_of(f.start)) return "End is before Start";
  for (unsigned char c : f.zone)
    if (c < 0x20 || c == 0x7f || c == '"') return "Zone \"" + f.zone + "\" holds a character no file can name";
  return std::nullopt;
}

void apply_fields(ical::Component& vevent, const EventFields& before, const EventFields& after) {
  check(after);
  // Every property is made before any is put in, so a value that cannot
  // be written (a repeat rule holding a line break) changes nothing.
  std::vector<std::function<void()>> changes;
  bool timing = false;
  auto put = [&](std::string_view name, const std::string& params, const std::string& value) {
    changes.push_back([&vevent, p = ical::Property(name, params, value)] { vevent.replace(p); });
  };
  auto text = [&](std::string_view name, const std::string& old, const std::string& now, std::string wire) {
    if (old != now) put(name, "", wire);
  };
  text("SUMMARY", before.summary, after.summary, summary_wire(after.summary));
  text("DESCRIPTION", before.description, after.description, summary_wire(after.description));
  text("CATEGORIES", before.category, after.category, plain_text_wire(after.category));
  if (before.location != after.location) {
    if (after.location.empty()) changes.push_back([&vevent] { vevent.remove_all("LOCATION"); });
    else put("LOCATION", "", plain_text_wire(after.location));
  }
  if (const Written s = start_form(after); s != start_form(before)) {
    put("DTSTART", s.params, s.value);
    timing = true;
  }
  // An event written with a length keeps one (RFC 5545 forbids both).
  if (vevent.has("DURATION") && !vevent.has("DTEND")) {
    const std::string length = format_duration_value(length_of(after));
    if (length != format_duration_value(length_of(before))) {
      put("DURATION", "", length);
      timing = true;
    }
  } else if (const Written e = end_form(after); e != end_form(before)) {
    put("DTEND", e.params, e.value);
    timing = true;
  }
  if (before.rrule != after.rrule) {
    if (after.rrule) put("RRULE", "", *after.rrule);
    else changes.push_back([&vevent] { vevent.remove_all("RRULE"); });
    timing = true;
  }
  if (!same_reminders(before.reminders, after.reminders)) {
    // Alarms still listed stay as they are; others go; new ones come as
    // copies, so this event never shares a component with another.
    std::vector<ical::ComponentPtr> copies;
    const auto current = vevent.children("VALARM");
    for (const auto& r : after.reminders)
      if (r && std::find(current.begin(), current.end(), r) == current.end()) copies.push_back(ical::deep_copy(*r));
    changes.push_back([&vevent, &after, copies] {
      vevent.replace_children([&after](const ical::ComponentPtr& c) {
        const bool listed = std::find(after.reminders.begin(), after.reminders.end(), c) != after.reminders.end();
        return ical::iequals(c->name(), "VALARM") && !listed ? nullptr : c;
      });
      for (const auto& c : copies) vevent.add_child(c);
    });
  }
  if (changes.empty()) return;
  // A peer tells a new version of the times by its SEQUENCE (RFC 5545
  // 3.8.7.4); texts alone do not need one.
  if (timing) put("SEQUENCE", "", std::to_string(sequence_of(vevent) + 1));
  const std::string stamp = icalendar_utc_datetime_now();
  put("DTSTAMP", "", stamp);
  put("LAST-MODIFIED", "", stamp);
  for (const auto& change : changes) change();
}

ical::ComponentPtr new_event(const EventFields& f, const std::string& uid) {
  check(f);
  const std::string stamp = icalendar_utc_datetime_now();
  const Written start = start_form(f), end = end_form(f);
  auto vevent = std::make_shared<ical::Component>("VEVENT");
  vevent->add(ical::Property("UID", "", plain_text_wire(uid)));
  vevent->add(ical::Property("SUMMARY", "", summary_wire(f.summary)));
  vevent->add(ical::Property("DTSTART", start.params, start.value));
  vevent->add(ical::Property("DTEND", end.params, end.value));
  vevent->add(ical::Property("DTSTAMP", "", stamp));
  vevent->add(ical::Property("CREATED", "", stamp));
  vevent->add(ical::Property("LAST-MODIFIED", "", stamp));
  vevent->add(ical::Property("DESCRIPTION", "", summary_wire(f.description)));
  vevent->add(ical::Property("CATEGORIES", "", plain_text_wire(f.category)));
  if (!f.location.empty()) vevent->add(ical::Property("LOCATION", "", plain_text_wire(f.location)));
  if (f.rrule) vevent->add(ical::Property("RRULE", "", *f.rrule));
  for (const auto& r : f.reminders)
    if (r) vevent->add_child(ical::deep_copy(*r));
  return vevent;
}

}  // namespace mobrin
