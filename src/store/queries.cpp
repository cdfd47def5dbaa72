/*
 * Answers each question from the global store tables as they stand at the call, changing none of
 * them.
 */
#include "store/queries.h"

#include <algorithm>

#include "store/tables.h"

namespace mobrin {

std::vector<EventDataPtr> events_on_day(const Edate& date) {
  std::vector<EventDataPtr> out;
  // Indexing with [] would add an empty day, which has_events_on would then report.
  const auto found = EventsTable.find(date);
  if (found == EventsTable.end()) return out;
  out.reserve(found->second.size());
  for (const auto& item : found->second) out.push_back(item.second);
  std::stable_sort(out.begin(), out.end(), [](const EventDataPtr& a, const EventDataPtr& b) {
    if (a->calendar != b->calendar) return a->calendar < b->calendar;
    return a->orderby < b->orderby;
  });
  return out;
}

// Tests only the key, so removing a day's last record must also erase the day, as drop_records
// does.
bool has_events_on(const Edate& date) { return EventsTable.contains(date); }

std::vector<std::string> calendar_names() {
  std::vector<std::string> names;
  names.reserve(CalendarsTable.size());
  for (const auto& item : CalendarsTable) names.push_back(item.first);
  return names;
}

bool any_calendar_unsaved() {
  // Unchanged calendars can have entries too, holding false, so the values decide.
  return std::any_of(CalendarsDirty.begin(), CalendarsDirty.end(),
                     [](const auto& item) { return item.second; });
}

}  // namespace mobrin
