#include "store/series_update.h"

#include <memory>
#include <stdexcept>

#include "base/ascii.h"
#include "store/civil_time.h"
#include "store/series_edit.h"
#include "store/series_parts.h"
#include "store/series_split.h"
#include "store/tables.h"
#include "store/zones.h"

namespace mobrin {
namespace {

// How the dates of a series are written after a change: the new start's
// value type and zone, and the time every date moves by (a wall time of
// the series' zone before the change, read as one of the zone after it).
struct Rebase {
  Written old_start;
  bool all_day = false;
  std::string zone;            // the fields' zone after the change
  const Zone* new_zone = nullptr;
  std::string start_params;    // DTSTART's parameters after the change
  CivilSeconds shift = 0;
  bool form_kept = true;       // same value type and zone as before
};

// One date value, read in the form it is written, moved and written in the
// new start's form. A UTC value stays UTC where the new start has a zone.
std::string rebased_value(const ical::Property& one, const Rebase& r, const std::string& calendar,
                          ZoneResolver& zones, bool& utc) {
  const Written w = read_written(one, calendar, zones);
  CivilSeconds wall = named_date(w, r.old_start) + r.shift;
  if (r.all_day) {
    utc = false;
    return format_value(day_of(wall) * SECONDS_PER_DAY, false, false);
  }
  if (r.zone == "UTC") {
    utc = true;
    return format_value(wall, true, true);
  }
  utc = w.utc && r.new_zone;
  if (utc) wall = r.new_zone->to_utc(wall);
  return format_value(wall, true, utc);
}

// Each property `name` of `vevent` with its dates rebased, in its place.
void rebase_dates(ical::Component& vevent, std::string_view name, const Rebase& r, const std::string& calendar,
                  ZoneResolver& zones) {
  std::vector<ical::Property> moved;
  for (const ical::Property* list : vevent.find_all(name)) {
    if (const auto type = list->param("VALUE"); type && iequals(*type, "PERIOD"))
      throw std::runtime_error("Its extra dates are periods (" + std::string(name) +
                               ";VALUE=PERIOD), which cannot be moved here; change the start on its own dates");
    std::string values;
    bool utc = false;
    std::string_view rest = list->value();
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const ical::Property one(name, list->params(), rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      if (!values.empty()) values += ',';
      values += rebased_value(one, r, calendar, zones, utc);
    }
    // Written as before when only the time moved; else in the new start's form.
    const std::string params = r.form_kept ? std::string(list->params()) : utc ? std::string() : r.start_params;
    moved.emplace_back(name, params, values);
  }
  if (moved.size() == 1) return vevent.replace(std::move(moved.front()));
  if (moved.empty()) return;
  vevent.remove_all(name);
  for (ical::Property& p : moved) vevent.add(std::move(p));
}

// `rule` with its UNTIL moved and written as RFC 5545 asks of the new
// start: a date for an all-day series, UTC for one in a zone, local for a
// floating one.
std::string rebased_rule(std::string_view rule, const Rebase& r) {
  std::string out;
  while (!rule.empty()) {
    const std::size_t semi = rule.find(';');
    std::string part(rule.substr(0, semi));
    rule = semi == std::string_view::npos ? std::string_view() : rule.substr(semi + 1);
    if (to_upper_ascii(part.substr(0, part.find('='))) == "UNTIL") {
      const std::string value = part.substr(6);
      const auto v = ical::parse_date_or_datetime(value);
      if (!v) throw std::runtime_error("Its repeat rule's UNTIL holds \"" + value + "\", which is no date");
      Written w{civil_seconds(*v), v->has_time, ical::is_utc(value), nullptr};
      if (w.utc) w.zone = &utc_zone();
      CivilSeconds wall = named_date(w, r.old_start) + r.shift;
      std::string until;
      if (r.all_day) {
        until = format_value(day_of(wall) * SECONDS_PER_DAY, false, false);
      } else if (r.new_zone) {
        until = format_value(r.new_zone->to_utc(wall), true, true);
      } else {
        until = format_value(wall, true, false);
      }
      part = "UNTIL=";
      part += until;
    }
    if (!out.empty()) out += ';';
    out += part;
  }
  return out;
}

// The series `series` (its overrides among `overrides`) changed as the form
// showing `date_before` (one of its dates, or an override of one) was
// changed to `after`: each field the user changed, and the start moved by
// as much as the shown start moved; `keep_rule` keeps its own rule with
// only UNTIL moved.
void change_series(ical::Component& series, const std::vector<ical::Component*>& overrides,
                   const EventFields& date_before, const EventFields& after, bool keep_rule,
                   const std::string& calendar, const ical::Component& tree) {
  ZoneResolver zones;
  const EventFields before = read_fields(series);
  Rebase r;
  r.old_start = read_written(*series.find("DTSTART"), calendar, zones);
  r.all_day = after.all_day;
  r.zone = after.all_day ? std::string() : after.zone;
  r.shift = civil_of(after.start) - civil_of(date_before.start);
  r.form_kept = after.all_day == before.all_day && (after.all_day || after.zone == before.zone);
  if (!r.zone.empty() && r.zone != "UTC") r.new_zone = zones.find(calendar, tree, r.zone);
  if (r.zone == "UTC") r.new_zone = &utc_zone();

  // What the user changed in the form, and only that, changes the series.
  EventFields changed = before;
  if (after.summary != date_before.summary) changed.summary = after.summary;
  if (after.description != date_before.description) changed.description = after.description;
  if (after.category != date_before.category) changed.category = after.category;
  if (after.location != date_before.location) changed.location = after.location;
  if (after.reminders != date_before.reminders) changed.reminders = after.reminders;
  changed.all_day = after.all_day;
  changed.zone = after.zone;
  changed.start = wall_of(civil_of(before.start) + r.shift);
  const CivilSeconds length_shown = civil_of(date_before.end) - civil_of(date_before.start);
  const CivilSeconds length_now = civil_of(after.end) - civil_of(after.start);
  const bool length_kept = length_now == length_shown && after.all_day == before.all_day;
  changed.end = wall_of(civil_of(changed.start) + (length_kept ? civil_of(before.end) - civil_of(before.start)
                                                                : length_now));
  if (!keep_rule) {
    changed.rrule = after.rrule;
  } else if (before.rrule && (r.shift != 0 || !r.form_kept)) {
    changed.rrule = rebased_rule(*before.rrule, r);
  }
  apply_fields(series, before, changed);
  r.start_params = std::string(series.find("DTSTART")->params());
  if (r.shift == 0 && r.form_kept) return;  // every date stays as written
  rebase_dates(series, "EXDATE", r, calendar, zones);
  rebase_dates(series, "RDATE", r, calendar, zones);
  for (ical::Component* o : overrides) rebase_dates(*o, "RECURRENCE-ID", r, calendar, zones);
}

std::vector<StoreEdit> series_edits(const EventDataPtr& record, const ical::ComponentPtr& series,
                                    const EventFields& date_before, const EventFields& after, bool keep_rule) {
  const ical::ComponentPtr& tree = calendar_of(*record);
  auto changed = std::make_shared<ical::Component>(*series);
  std::vector<ical::ComponentPtr> originals, overrides;
  std::vector<ical::Component*> override_parts;
  for (const ical::ComponentPtr& vevent : events_with_uid(*tree, record->uid)) {
    if (!vevent->has("RECURRENCE-ID")) continue;
    originals.push_back(vevent);
    overrides.push_back(std::make_shared<ical::Component>(*vevent));
    override_parts.push_back(overrides.back().get());
  }
  change_series(*changed, override_parts, date_before, after, keep_rule, record->calendar, *tree);
  std::vector<StoreEdit> edits{StoreEdit::replace(record_holding(record->calendar, *series), changed)};
  for (std::size_t i = 0; i < originals.size(); ++i)
    if (overrides[i]->find("RECURRENCE-ID")->line() != originals[i]->find("RECURRENCE-ID")->line())
      edits.push_back(StoreEdit::replace(record_holding(record->calendar, *originals[i]), overrides[i]));
  return edits;
}

// The repeat as the form gives it, unless the form's own was left as read.
bool repeat_kept(const EventFields& shown, const EventFields& after) { return after.rrule == shown.rrule; }

}  // namespace

EventFields fields_of_date(const EventFields& series, const ical::DateTimeValue& instance) {
  EventFields date = series;
  const CivilSeconds length = civil_of(series.end) - civil_of(series.start);
  date.start = wall_of(civil_seconds(instance));
  date.end = wall_of(civil_seconds(instance) + length);
  return date;
}

EventFields fields_shown(const EventDataPtr& record, const Occurrence& shown) {
  if (!record->veventobj) throw std::logic_error("event " + record->uid + " has no component");
  const EventFields own = read_fields(*record->veventobj);
  if (series_of(*record) != record->veventobj) return own;
  return fields_of_date(own, shown.instance);
}

std::vector<StoreEdit> date_changed(const EventDataPtr& record, const Occurrence& shown, const EventFields& after) {
  const ical::ComponentPtr& vevent = record->veventobj;
  if (!vevent) throw std::logic_error("event " + record->uid + " has no component");
  const ical::ComponentPtr series = series_of(*record);
  if (series != vevent) {
    if (shown.repeating)
      throw std::runtime_error(
          "This date belongs to a change of this and later dates. Change the whole series, or this and later "
          "dates");
    // An override already shows the date: it changes.
    auto changed = std::make_shared<ical::Component>(*vevent);
    const EventFields before = read_fields(*vevent);
    EventFields date = after;
    date.rrule = before.rrule;
    date.reminders = before.reminders;
    apply_fields(*changed, before, date);
    return {StoreEdit::replace(record, changed)};
  }
  const ical::Property dtstart = *vevent->find("DTSTART");
  auto override_event = std::make_shared<ical::Component>(*vevent);
  for (const char* name : {"RRULE", "RDATE", "EXDATE", "EXRULE"}) override_event->remove_all(name);
  const EventFields series_fields = read_fields(*override_event);
  const EventFields date = fields_of_date(series_fields, shown.instance);
  EventFields changed = after;
  changed.rrule.reset();
  changed.reminders = date.reminders;
  apply_fields(*override_event, date, changed);
  override_event->add(ical::Property("RECURRENCE-ID", dtstart.params(),
                                     format_value(civil_seconds(shown.instance), shown.instance.has_time,
                                                  ical::is_utc(dtstart.value()))));
  auto added = std::make_shared<EventData>();
  added->uid = record->uid;
  added->calendar = record->calendar;
  added->orderby = record->orderby;
  return {StoreEdit::add(added, override_event)};
}

std::vector<StoreEdit> series_changed(const EventDataPtr& record, const Occurrence& shown, const EventFields& after) {
  const ical::ComponentPtr series = series_of(*record);
  if (!series) throw std::logic_error("event " + record->uid + " belongs to no series");
  const EventFields date_before = fields_shown(record, shown);
  return series_edits(record, series, date_before, after, repeat_kept(date_before, after));
}

std::vector<StoreEdit> later_dates_changed(const EventDataPtr& record, const Occurrence& shown,
                                           const EventFields& after, const std::string& new_uid) {
  std::vector<StoreEdit> edits = split_series(record, shown, new_uid);
  if (edits.empty()) return series_changed(record, shown, after);
  const EventFields date_before = fields_shown(record, shown);
  // The later part and its overrides are new components of these edits:
  // they change before anything is applied.
  ical::Component* later = nullptr;
  std::vector<ical::Component*> overrides;
  for (StoreEdit& edit : edits) {
    if (edit.kind != StoreEdit::Kind::Add) continue;
    edit.component = std::make_shared<ical::Component>(*edit.component);
    if (edit.component->has("RECURRENCE-ID"))
      overrides.push_back(edit.component.get());
    else
      later = edit.component.get();
  }
  if (!later) throw std::logic_error("a split of " + record->uid + " made no later series");
  change_series(*later, overrides, date_before, after, repeat_kept(date_before, after), record->calendar,
                *calendar_of(*record));
  return edits;
}

}  // namespace mobrin
