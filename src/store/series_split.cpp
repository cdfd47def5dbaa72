/*
 * Cuts a repeating event in two at one of its dates and describes the result as a list of
 * StoreEdits. cut_at first resolves the shown occurrence to a Cut, and every later step compares
 * dates with its `from`. ended_edits shortens the series and drops the overrides from the cut on;
 * split_series adds a second series and copies of those overrides under a new UID. The changes are
 * made on copies of components, and only remove_series_from applies edits here, so an exception
 * while they are being built leaves the calendar as it was.
 */
#include "store/series_split.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "base/ascii.h"
#include "store/civil_time.h"
#include "store/event_fields.h"
#include "store/recurrence.h"
#include "store/series_edit.h"
#include "store/series_parts.h"
#include "store/view_notices.h"

namespace mobrin {
namespace {

// Where a series is cut: its component and record, its start as written,
// and the date (a wall time of its start) from which the later part runs.
struct Cut {
  ical::ComponentPtr series;
  EventDataPtr series_record;
  Written start;
  // Held in the zone and value type of `start`, so it compares directly with start.wall and with
  // what named_date returns for `start`.
  CivilSeconds from = 0;
};

Cut cut_at(const EventDataPtr& record, const Occurrence& shown, ZoneResolver& zones) {
  if (!record->veventobj) throw std::logic_error("event " + record->uid + " has no component");
  Cut cut;
  cut.series = series_of(*record);
  if (!cut.series) throw std::logic_error("event " + record->uid + " belongs to no series");
  if (!cut.series->has("DTSTART")) throw std::logic_error("series " + record->uid + " has no DTSTART");
  cut.series_record = record_holding(record->calendar, *cut.series);
  cut.start = read_written(*cut.series->find("DTSTART"), record->calendar, zones);
  // The original date: an override's shows where its RECURRENCE-ID says.
  cut.from = civil_seconds(shown.instance);
  // An override may have been moved to another day, so its shown time can't place the cut; the
  // date it names does. A repeating occurrence of an override keeps shown.instance, since the
  // RECURRENCE-ID names only the first date it stands for.
  if (cut.series != record->veventobj && !shown.repeating)
    cut.from = named_date(read_written(*record->veventobj->find("RECURRENCE-ID"), record->calendar, zones),
                          cut.start);
  return cut;
}

// The parts of an RRULE value, each as written.
std::vector<std::string_view> rule_parts(std::string_view rule) {
  std::vector<std::string_view> parts;
  while (!rule.empty()) {
    const std::size_t semi = rule.find(';');
    // Skips the empty parts that a leading or doubled semicolon leaves: "FREQ=DAILY;;COUNT=5;"
    // gives two parts.
    if (semi != 0) parts.push_back(rule.substr(0, semi));
    rule = semi == std::string_view::npos ? std::string_view() : rule.substr(semi + 1);
  }
  return parts;
}

std::string part_name(std::string_view part) { return to_upper_ascii(part.substr(0, part.find('='))); }

// `rule` with its COUNT and UNTIL giving way to `end` ("UNTIL=..." or
// "COUNT=..."); every other part keeps its text and place.
std::string rule_ending(std::string_view rule, const std::string& end) {
  std::string out;
  for (std::string_view part : rule_parts(rule)) {
    const std::string name = part_name(part);
    if (name == "COUNT" || name == "UNTIL") continue;
    // Each kept part brings its own semicolon, so `end` can simply follow:
    // "FREQ=DAILY;COUNT=10;INTERVAL=2" with "COUNT=7" becomes "FREQ=DAILY;INTERVAL=2;COUNT=7".
    out += std::string(part) + ";";
  }
  return out + end;
}

std::optional<long> count_of(std::string_view rule) {
  for (std::string_view part : rule_parts(rule))
    if (part_name(part) == "COUNT") return std::strtol(std::string(part.substr(6)).c_str(), nullptr, 10);
  return std::nullopt;
}

// Keeps, in each RDATE and EXDATE of `vevent`, the dates before the cut
// (`before`) or from it on; a list left empty goes, one unchanged stays in
// its place.
void keep_dates(ical::Component& vevent, const Cut& cut, bool before, const std::string& calendar,
                ZoneResolver& zones) {
  for (const char* name : {"RDATE", "EXDATE"}) {
    std::vector<ical::Property> kept;
    bool changed = false;
    for (const ical::Property* list : vevent.find_all(name)) {
      std::string values;
      std::string_view rest = list->value();
      while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view value = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        // A PERIOD's start names its date.
        const ical::Property one(name, list->params(), std::string(value.substr(0, value.find('/'))));
        // The same test serves both halves, so each date lands in exactly one of them. With dates
        // on 1, 8 and 15 March and a cut on the 8th, `before` keeps the 1st and its opposite keeps
        // the 8th and 15th. The text kept is the original value, so a PERIOD keeps its part after
        // the slash.
        if ((named_date(read_written(one, calendar, zones), cut.start) < cut.from) == before) {
          if (!values.empty()) values += ',';
          values += value;
        }
      }
      changed = changed || values != list->value();
      if (!values.empty()) kept.emplace_back(name, list->params(), values);
    }
    if (!changed) continue;
    if (kept.size() == 1 && vevent.find_all(name).size() == 1) {
      vevent.replace(std::move(kept.front()));  // in its place
      continue;
    }
    // The entries in `kept` are copies, so they outlive the removal of the properties they were
    // read from.
    vevent.remove_all(name);
    for (ical::Property& p : kept) vevent.add(std::move(p));
  }
}

// A missing SEQUENCE counts as 0, so the first change writes 1.
void next_sequence(ical::Component& vevent) {
  const ical::Property* sequence = vevent.find("SEQUENCE");
  const long was = sequence ? std::strtol(std::string(sequence->value()).c_str(), nullptr, 10) : 0;
  vevent.replace(ical::Property("SEQUENCE", "", std::to_string(was + 1)));
}

// The series ending before the cut.
ical::ComponentPtr ended_series(const EventDataPtr& record, const Cut& cut, ZoneResolver& zones) {
  auto ended = std::make_shared<ical::Component>(*cut.series);
  // A series made of RDATEs alone has no rule to end; keep_dates below does all the shortening.
  if (const ical::Property* rule = cut.series->find("RRULE")) {
    const Written& start = cut.start;
    std::string until;
    if (!start.has_time) {
      // UNTIL includes the date it names, so an all-day series cut on 10 March ends with 9 March.
      until = format_value((day_of(cut.from) - 1) * SECONDS_PER_DAY, false, false);
    } else if (start.zone) {
      // One second before the cut, for the same reason: a cut at 09:00 in a zone one hour ahead of
      // UTC gives an UNTIL of 07:59:59Z.
      until = format_value(start.zone->to_utc(cut.from) - 1, true, true);
    } else if (const auto tzid = cut.series->find("DTSTART")->param("TZID")) {
      throw std::runtime_error("the zone " + *tzid + " of \"" + one_line_summary(record->summary) +
                               "\" is not known, so its series cannot be ended at a date");
    } else {
      until = format_value(cut.from - 1, true, false);  // floating
    }
    ended->replace(ical::Property("RRULE", rule->params(), rule_ending(rule->value(), "UNTIL=" + until)));
    next_sequence(*ended);  // its dates changed: a new version, as any change of its times
  }
  keep_dates(*ended, cut, true, record->calendar, zones);
  return ended;
}

// The overrides of the dates from the cut on.
std::vector<ical::ComponentPtr> later_overrides(const EventDataPtr& record, const Cut& cut, ZoneResolver& zones) {
  std::vector<ical::ComponentPtr> later;
  for (const ical::ComponentPtr& vevent : events_with_uid(*calendar_of(*record), record->uid)) {
    const ical::Property* rid = vevent->find("RECURRENCE-ID");
    // Judged by the date the override names, not by when it now takes place: one moved to before
    // the cut still goes if its original date is on or after it.
    if (rid && named_date(read_written(*rid, record->calendar, zones), cut.start) >= cut.from)
      later.push_back(vevent);
  }
  return later;
}

std::vector<StoreEdit> ended_edits(const EventDataPtr& record, const Cut& cut, ZoneResolver& zones) {
  std::vector<StoreEdit> edits{StoreEdit::replace(cut.series_record, ended_series(record, cut, zones))};
  for (const ical::ComponentPtr& vevent : later_overrides(record, cut, zones))
    edits.push_back(
        StoreEdit::remove(vevent == record->veventobj ? record : record_holding(record->calendar, *vevent)));
  return edits;
}

// How many dates the rule `rule` gave before the cut (DTSTART counted).
long rule_dates_before(const ical::Property& rule, const Cut& cut) {
  long n = 0;
  // Expands the bare rule from the series' start to one second before the cut. EXDATEs play no
  // part, so a date left out by one is still counted, just as COUNT itself counts it.
  RecurrenceRule(rule.value())
      .expand(cut.start.wall, !cut.start.has_time, cut.start.zone, cut.start.wall, cut.from - 1,
              [&n](CivilSeconds) { ++n; });
  return n;
}

StoreEdit added(const EventDataPtr& like, const std::string& uid, ical::ComponentPtr vevent) {
  auto record = std::make_shared<EventData>();
  record->uid = uid;
  record->calendar = like->calendar;
  return StoreEdit::add(record, std::move(vevent));
}

}  // namespace

std::vector<StoreEdit> series_ended_at(const EventDataPtr& record, const Occurrence& shown) {
  ZoneResolver zones;
  const Cut cut = cut_at(record, shown, zones);
  // A cut at the first date leaves nothing to end, so every VEVENT of the UID goes, overrides
  // included.
  if (cut.from <= cut.start.wall) {
    std::vector<StoreEdit> all;
    for (const ical::ComponentPtr& vevent : events_with_uid(*calendar_of(*record), record->uid))
      all.push_back(
          StoreEdit::remove(vevent == record->veventobj ? record : record_holding(record->calendar, *vevent)));
    return all;
  }
  return ended_edits(record, cut, zones);
}

void remove_series_from(const EventDataPtr& record, const Occurrence& shown) {
  // The whole list is built before the first edit is applied, because building it reads the
  // calendar that the edits change.
  for (const StoreEdit& edit : series_ended_at(record, shown)) apply(edit);
}

std::vector<StoreEdit> split_series(const EventDataPtr& record, const Occurrence& shown, const std::string& new_uid) {
  ZoneResolver zones;
  const Cut cut = cut_at(record, shown, zones);
  // later_dates_changed takes the empty list as the sign to change the whole series instead.
  if (cut.from <= cut.start.wall) return {};
  std::vector<StoreEdit> edits = ended_edits(record, cut, zones);

  // The later part: the series from the cut's date on, under the new UID.
  auto later = std::make_shared<ical::Component>(*cut.series);
  later->replace(ical::Property("UID", "", new_uid));
  const EventFields was = read_fields(*later);
  EventFields from_cut = was;
  from_cut.start = wall_of(cut.from);
  // The end keeps its distance from the start: a series from 09:00 to 10:30 still lasts 90 minutes
  // from the cut's date.
  from_cut.end = wall_of(cut.from + civil_of(was.end) - civil_of(was.start));
  // Only a COUNT needs adjusting: with COUNT=10 and three dates before the cut, the new series
  // gets COUNT=7. A rule with an UNTIL or no end stays as written.
  if (const ical::Property* rule = cut.series->find("RRULE"))
    if (const auto count = count_of(rule->value()))
      from_cut.rrule = rule_ending(rule->value(), "COUNT=" + std::to_string(*count - rule_dates_before(*rule, cut)));
  apply_fields(*later, was, from_cut);
  // Dates are still read against the old start in `cut`, so moving DTSTART just above doesn't
  // affect which ones are kept.
  keep_dates(*later, cut, false, record->calendar, zones);
  edits.push_back(added(record, new_uid, later));
  // The removals in `edits` have not been applied yet, so the calendar still holds these overrides
  // to copy. Their RECURRENCE-ID stays as it is, because the split moves no date.
  for (const ical::ComponentPtr& vevent : later_overrides(record, cut, zones)) {
    auto moved = std::make_shared<ical::Component>(*vevent);
    moved->replace(ical::Property("UID", "", new_uid));
    edits.push_back(added(record, new_uid, moved));
  }
  return edits;
}

}  // namespace mobrin
