#include "store/export_events.h"

#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/names.h"
#include "ical/write.h"
#include "store/builtin_vtimezone.h"
#include "store/file_io.h"
#include "store/occurrences.h"
#include "store/tables.h"

namespace mobrin {
namespace {

using ical::Component;
using ical::ComponentPtr;

std::string value_of(const Component& c, std::string_view name) {
  const ical::Property* p = c.find(name);
  return p ? std::string(p->value()) : std::string();
}

using EventKeys = std::set<std::pair<std::string, std::string>>;  // (calendar, UID)

void add_shown(const OccurrenceIndex& index, const Edate& first, const Edate& last, EventKeys& out) {
  for (const DayOccurrences& day : index.days(first, last))
    for (const Occurrence& o : day.occurrences) out.emplace(o.record->calendar, o.record->uid);
}

// Events with a date in a range open at one end. Stepping every day up to
// the other end of the data could take decades of a daily series, so each
// event is asked for its own first or next date instead.
void add_open_ended(const OccurrenceIndex& index, const ExportRange& range, const std::vector<std::string>& calendars,
                    EventKeys& out) {
  const std::unordered_set<std::string> asked(calendars.begin(), calendars.end());
  if (range.first) add_shown(index, *range.first, *range.first, out);  // what spans over the first day
  for (const auto& [date, events] : EventsTable)
    for (const auto& [uid, record] : events) {
      if (!asked.count(record->calendar)) continue;
      const std::optional<Edate> day =
          range.first ? index.next_day_of(*record, *range.first) : index.first_day_of(*record);
      if (!day) continue;
      if (range.first ? !(*day < *range.first) : !(*range.last < *day)) out.emplace(record->calendar, record->uid);
    }
}

// (calendar, UID) of every event with a date in `range`. Every date a
// series has counts, whatever the view settings show.
EventKeys events_in(const ExportRange& range, const std::vector<std::string>& calendars) {
  ViewSettings every_date;
  every_date.expandrepeats = true;
  every_date.spandays = true;
  every_date.localzones = true;
  const OccurrenceIndex index(every_date);
  EventKeys out;
  if (range.first && range.last) add_shown(index, *range.first, *range.last, out);
  else add_open_ended(index, range, calendars, out);
  return out;
}

}  // namespace

ComponentPtr export_calendars(const std::vector<std::string>& calendars, const std::optional<ExportRange>& range) {
  // No bound at all is every event.
  const bool bounded = range && (range->first || range->last);
  EventKeys wanted;
  if (bounded) wanted = events_in(*range, calendars);
  auto out = std::make_shared<Component>("VCALENDAR");
  out->add(ical::Property("VERSION", "", "2.0"));
  out->add(ical::Property("PRODID", "", std::string("-//") + PROGRAM + "//" + PROGRAM + " " + version_text() + "//EN"));
  std::vector<ComponentPtr> events;
  std::vector<ComponentPtr> zones;
  std::unordered_set<std::string> zoned;
  for (const std::string& name : calendars) {
    const ComponentPtr& calendar = CalendarsTable.at(name);
    std::unordered_map<std::string, ComponentPtr> own_zones;
    for (const ComponentPtr& vtz : calendar->children("VTIMEZONE")) own_zones.emplace(value_of(*vtz, "TZID"), vtz);
    for (const ComponentPtr& vevent : calendar->children("VEVENT")) {
      if (bounded && !wanted.count({name, value_of(*vevent, "UID")})) continue;
      events.push_back(vevent);
      for (const Component::Item& item : vevent->items()) {
        const auto* p = std::get_if<ical::Property>(&item);
        if (!p) continue;
        const auto tzid = p->param("TZID");
        if (!tzid || tzid->empty() || *tzid == "UTC" || zoned.count(*tzid)) continue;
        ComponentPtr vtz;
        if (const auto found = own_zones.find(*tzid); found != own_zones.end()) vtz = found->second;
        else vtz = vtimezone_for(*tzid);
        if (!vtz) continue;
        zoned.insert(*tzid);
        zones.push_back(vtz);
      }
    }
  }
  for (ComponentPtr& vtz : zones) out->add_child(std::move(vtz));
  for (ComponentPtr& e : events) out->add_child(std::move(e));
  return out;
}

void write_export(const std::string& path, const ical::Component& tree) {
  replace_file(path, [&tree](const ByteSink& write) { ical::serialize_in_chunks(tree, write); });
}

std::size_t event_count(const ical::Component& tree) { return tree.children("VEVENT").size(); }

}  // namespace mobrin
