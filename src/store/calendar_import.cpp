#include "store/calendar_import.h"

#include "store/save_one.h"
#include "store/store_edit.h"
#include "store/tables.h"

namespace mobrin {

ImportOutcome import_into_calendar(const std::string& name, const std::vector<ImportSource>& sources) {
  const ical::ComponentPtr before = CalendarsTable.at(name);
  const bool was_dirty = CalendarsDirty.find(name) && *CalendarsDirty.find(name);
  ImportResult merged = merge_import(*before, sources);
  ImportOutcome outcome;
  outcome.counts = merged.counts;
  outcome.first_date = merged.first_date;
  if (merged.came.empty()) {
    outcome.written = true;
    return outcome;
  }
  StoreEdit edit = StoreEdit::whole_calendar(name, merged.tree);
  // Filing only the events that changed orders each day they touch by a
  // walk of the whole calendar: for an invitation or two far less work
  // than filing the calendar anew, for a file of thousands far more.
  constexpr std::size_t FEW_EVENTS = 64;
  if (merged.left.size() + merged.came.size() <= FEW_EVENTS)
    edit.changed = StoreEdit::ChangedEvents{std::move(merged.left), std::move(merged.came)};
  apply(edit);
  outcome.written = save_one_calendar(name);
  if (!outcome.written) {
    apply(StoreEdit::whole_calendar(name, before));
    CalendarsDirty.set(name, was_dirty);
  }
  return outcome;
}

}  // namespace mobrin
