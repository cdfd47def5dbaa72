/*
 * Builds the store edits that shift an event, a copy of it, one date of a series or a whole series
 * by a number of days. Start and end go through the event fields: read, moved to a new start date,
 * written back. Dates in rules, lists and RECURRENCE-ID are parsed and rewritten as text instead.
 * Each function works on a fresh component, so the record's own is unchanged when a value is
 * refused halfway.
 */
#include "store/move_event.h"

#include <memory>
#include <variant>

#include "base/ascii.h"
#include "ical/datetime.h"
#include "ical/text.h"
#include "store/civil_time.h"
#include "store/event_copy.h"
#include "store/event_fields.h"
#include "store/identifiers.h"
#include "store/series_edit.h"
#include "store/series_parts.h"
#include "store/series_update.h"
#include "store/tables.h"
#include "store/zones.h"

namespace mobrin {
namespace {

// Counting in day numbers makes month ends and negative moves work alike: 30 April plus 2 days is
// 2 May.
Edate days_after(const Edate& d, int days) { return civil_from_days(day_number(d) + days); }

// The fields of `vevent` moved by `days`, written into it.
void move_fields(ical::Component& vevent, int days) {
  const EventFields before = read_fields(vevent);
  apply_fields(vevent, before, fields_moved_to(before, days_after(before.start.date, days)));
}

std::string format_like(const ical::DateTimeValue& v, bool utc) {
  if (!v.has_time) return ical::format_date(v.year, v.month, v.day);
  return ical::format_datetime(v.year, v.month, v.day, v.hour, v.minute, v.second) + (utc ? "Z" : "");
}

// One DATE or DATE-TIME value `days` later, in the form it was written. A
// UTC time of a series in `zone` moves by days of that zone's clock, as the
// series' start does, so that a change of summer time between keeps it on
// the same date of the series.
std::string shifted_value(std::string_view raw, int days, std::string_view what, const Zone* zone) {
  const auto v = ical::parse_date_or_datetime(raw);
  if (!v) throw MoveRefused(std::string(what) + " holds \"" + std::string(raw) + "\", which is no date");
  const bool utc = ical::is_utc(raw);
  // Arithmetic on the clock as written, which keeps the time of day of dates, floating times and
  // times with a TZID.
  CivilSeconds moved = civil_seconds(*v) + days * SECONDS_PER_DAY;
  // In a Berlin series, 08:00Z is 09:00 on the day before summer time starts. One day later 09:00
  // there is 07:00Z, and adding 24 hours in UTC would give 08:00Z, an hour after the series' own
  // time.
  if (utc && v->has_time && zone) moved = zone->to_utc(zone->from_utc(civil_seconds(*v)) + days * SECONDS_PER_DAY);
  return format_like(civil_value(moved, v->has_time), utc);
}

// A comma-separated list of such values, each moved.
std::string shifted_list(std::string_view raw, int days, std::string_view what, const Zone* zone) {
  std::string out;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = raw.find(',', from);
    const std::string_view one = raw.substr(from, comma == std::string_view::npos ? raw.npos : comma - from);
    if (!out.empty() || from > 0) out += ',';
    out += shifted_value(one, days, what, zone);
    if (comma == std::string_view::npos) return out;
    from = comma + 1;
  }
}

// The rule `rrule` with UNTIL moved; refused when moving the start would
// leave the rule's dates where they are.
std::string shifted_rule(const std::string& rrule, int days, const Zone* zone) {
  std::string out, freq;
  bool names_days = false, only_weekdays = true;
  std::size_t from = 0;
  while (from <= rrule.size()) {
    std::size_t semi = rrule.find(';', from);
    if (semi == std::string::npos) semi = rrule.size();
    std::string part = rrule.substr(from, semi - from);
    const std::size_t eq = part.find('=');
    const std::string key = to_upper_ascii(part.substr(0, eq));
    const std::string value = eq == std::string::npos ? std::string() : part.substr(eq + 1);
    if (key == "FREQ") freq = to_upper_ascii(value);
    if (key == "UNTIL") part = "UNTIL=" + shifted_value(value, days, "The repeat rule's UNTIL", zone);
    if (key == "BYDAY" || key == "BYMONTHDAY" || key == "BYYEARDAY" || key == "BYWEEKNO" || key == "BYMONTH" ||
        key == "BYSETPOS") {
      names_days = true;
      // A plain weekday list ("MO,WE"), no "1MO" or "-1FR".
      if (key != "BYDAY" || value.find_first_of("+-0123456789") != std::string::npos) only_weekdays = false;
    }
    if (!out.empty() || from > 0) out += ';';
    out += part;
    from = semi + 1;
  }
  // Decided after the loop because FREQ may follow BYDAY. WEEKLY with BYDAY=MO,WE moved by 7 or -7
  // days passes, as each date lands on the same weekday; moved by 1 it is refused, and so is
  // MONTHLY with BYDAY=MO moved by 7.
  if (names_days && !(only_weekdays && (freq == "DAILY" || freq == "WEEKLY") && days % 7 == 0))
    throw MoveRefused("Its repeat rule names the days it falls on (" + rrule +
                      "), so moving its start would not move them. Change the rule instead");
  return out;
}

// Every property `name` of `vevent` with its dates moved, in place of the old ones.
void shift_date_lists(ical::Component& vevent, std::string_view name, int days, const Zone* zone) {
  // All new properties are built before the component is touched: the loop reads through pointers
  // into it, and a refusal must leave no half-moved list.
  std::vector<ical::Property> moved;
  for (const ical::Property* p : vevent.find_all(name)) {
    const auto type = p->param("VALUE");
    if (type && iequals(*type, "PERIOD"))
      throw MoveRefused("It repeats on periods (" + std::string(name) + ";VALUE=PERIOD), which cannot be moved here");
    moved.emplace_back(name, p->params(), shifted_list(p->value(), days, name, zone));
  }
  if (moved.size() == 1) return vevent.replace(std::move(moved.front()));  // in its place
  if (moved.empty()) return;
  vevent.remove_all(name);
  for (auto& p : moved) vevent.add(std::move(p));
}

}  // namespace

// Works on a copy of the component, since the record goes on holding the old one until the edit is
// applied. RRULE, EXDATE and RDATE are not shifted here; moved_series does that.
StoreEdit moved_event(const EventDataPtr& record, int days) {
  if (!record->veventobj) throw std::logic_error("event " + record->uid + " has no component");
  auto copy = std::make_shared<ical::Component>(*record->veventobj);
  move_fields(*copy, days);
  return StoreEdit::replace(record, copy);
}

StoreEdit copied_event(const EventDataPtr& record, int days, const ical::DateTimeValue* instance) {
  if (!record->veventobj) throw std::logic_error("event " + record->uid + " has no component");
  const EventFields fields = instance ? fields_of_date(read_fields(*record->veventobj), *instance)
                                      : read_fields(*record->veventobj);
  const std::string uid = new_unique_uid();
  ical::ComponentPtr copy =
      pasted_copy(*record->veventobj, fields_moved_to(fields, days_after(fields.start.date, days)), uid);
  auto added = std::make_shared<EventData>();
  added->uid = uid;
  added->calendar = record->calendar;
  return StoreEdit::add(added, copy);
}

StoreEdit moved_series_date(const EventDataPtr& series, const ical::DateTimeValue& instance, int days) {
  const ical::ComponentPtr& vevent = series->veventobj;
  if (!vevent || vevent->has("RECURRENCE-ID") || !(vevent->has("RRULE") || vevent->has("RDATE")))
    throw std::logic_error("event " + series->uid + " is no series");
  if (!vevent->has("DTSTART")) throw std::invalid_argument("the event has no usable DTSTART");
  // Taken from the series rather than the copy, whose DTSTART is about to move: RECURRENCE-ID must
  // carry the parameters and UTC form the series is written with.
  const ical::Property dtstart = *vevent->find("DTSTART");
  auto copy = std::make_shared<ical::Component>(*vevent);
  // Left in, these would make the override a series of its own.
  for (const char* name : {"RRULE", "RDATE", "EXDATE", "EXRULE"}) copy->remove_all(name);
  const EventFields series_fields = read_fields(*copy);
  const EventFields date = fields_of_date(series_fields, instance);
  apply_fields(*copy, series_fields, fields_moved_to(date, days_after(date.start.date, days)));
  // Holds the unmoved date, which ties the override to the date it replaces. For a weekly 09:00
  // series whose 11 March goes 2 days later, RECURRENCE-ID says 11 March 09:00 and DTSTART 13
  // March 09:00.
  copy->add(ical::Property("RECURRENCE-ID", dtstart.params(), format_like(instance, ical::is_utc(dtstart.value()))));
  auto added = std::make_shared<EventData>();
  added->uid = series->uid;
  added->calendar = series->calendar;
  added->orderby = series->orderby;
  return StoreEdit::add(added, copy);
}

std::vector<StoreEdit> moved_series(const EventDataPtr& record, int days) {
  const ical::ComponentPtr series = series_of(*record);
  if (!series) throw std::logic_error("event " + record->uid + " belongs to no series");
  std::vector<StoreEdit> edits;
  // The zone of the series' start, for its dates written in UTC.
  ZoneResolver zones;
  // Stays null when the start has no TZID or is in UTC; UTC values then move by plain 24-hour
  // days.
  const Zone* zone = nullptr;
  if (const ical::Property* start = series->find("DTSTART"))
    if (const auto tzid = start->param("TZID"); tzid && !ical::is_utc(start->value()))
      zone = zones.find(record->calendar, *calendar_of(*record), *tzid);
  auto moved = std::make_shared<ical::Component>(*series);
  move_fields(*moved, days);
  if (const ical::Property* rule = series->find("RRULE"))
    moved->replace(ical::Property("RRULE", rule->params(), shifted_rule(std::string(rule->value()), days, zone)));
  // Exclusions have to follow the dates they hide. A weekly series moved from Mondays to Tuesdays
  // with 11 March excluded must exclude 12 March, or the deleted date shows again.
  shift_date_lists(*moved, "EXDATE", days, zone);
  shift_date_lists(*moved, "RDATE", days, zone);
  // `record` may be an override, so the record to replace is looked up by the series' component.
  edits.push_back(StoreEdit::replace(record_holding(record->calendar, *series), moved));
  // The overrides name dates of the series: they move with it.
  for (const auto& item : calendar_of(*record)->items()) {
    const auto* child = std::get_if<ical::ComponentPtr>(&item);
    if (!child || (*child)->name() != "VEVENT" || !(*child)->has("RECURRENCE-ID")) continue;
    const ical::Property* uid = (*child)->find("UID");
    if (!uid || ical::text_unescape(uid->value()) != record->uid) continue;
    auto override_copy = std::make_shared<ical::Component>(**child);
    const ical::Property* rid = (*child)->find("RECURRENCE-ID");
    // An override may lie on another day than the date it replaces, and moving both by the same
    // count keeps that distance: 11 March shown on 13 March becomes 18 shown on 20 for 7 days.
    override_copy->replace(
        ical::Property("RECURRENCE-ID", rid->params(), shifted_value(rid->value(), days, "RECURRENCE-ID", zone)));
    move_fields(*override_copy, days);
    edits.push_back(StoreEdit::replace(record_holding(record->calendar, **child), override_copy));
  }
  return edits;
}

}  // namespace mobrin
