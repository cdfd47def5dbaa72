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

// (calendar, UID) of every event with a date in `range`. Every date a
// series has counts, whatever the view settings show.
std::set<std::pair<std::string, std::string>> events_in(const ExportRange& range) {
  ViewSettings every_date;
  every_date.expandrepeats = true;
  every_date.spandays = true;
  every_date.localzones = true;
  const OccurrenceIndex index(every_date);
  std::set<std::pair<std::string, std::string>> out;
  for (const DayOccurrences& day : index.days(range.first, range.last))
    for (const Occurrence& o : day.occurrences) out.emplace(o.record->calendar, o.record->uid);
  return out;
}

}  // namespace

ComponentPtr export_calendars(const std::vector<std::string>& calendars, const std::optional<ExportRange>& range) {
  std::set<std::pair<std::string, std::string>> wanted;
  if (range) wanted = events_in(*range);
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
      if (range && !wanted.count({name, value_of(*vevent, "UID")})) continue;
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
