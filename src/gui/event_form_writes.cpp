// The full form's writes, in one place, through the store's one door for
// edits (which files the record, marks the calendar and tells the windows).
#include "gui/event_form_writes.h"

#include "gui/window_updates.h"
#include "store/builtin_vtimezone.h"
#include "store/store_edit.h"
#include "store/tables.h"
#include "store/undo_history.h"
#include "store/view_notices.h"

namespace mobrin {
namespace {

// A TZID written needs its VTIMEZONE in the calendar; UTC is written as a
// Z time and a floating time names no zone.
void add_zone(const std::string& calendar, const std::string& zone) {
  if (zone.empty() || zone == "UTC") return;
  if (const ical::ComponentPtr* cal = CalendarsTable.find(calendar); cal && *cal)
    ensure_vtimezone(**cal, zone);
}

}  // namespace

void write_added_event(const EventDataPtr& record, ical::ComponentPtr vevent, const std::string& zone) {
  const EditStep step("Create");
  apply(StoreEdit::add(record, std::move(vevent)));
  add_zone(record->calendar, zone);
}

void write_replaced_event(const EventDataPtr& record, ical::ComponentPtr vevent,
                          const std::string& zone) {
  const EditStep step("Change \"" + one_line_summary(record->summary) + "\"");
  apply(StoreEdit::replace(record, std::move(vevent)));
  add_zone(record->calendar, zone);
}

void write_series_edits(const EventDataPtr& record, const std::vector<StoreEdit>& edits,
                        const std::string& zone) {
  const EditStep step("Change \"" + one_line_summary(record->summary) + "\"");
  apply_all_or_none(edits);
  add_zone(record->calendar, zone);
  // An override added stands at the bottom of its cell until the next fill.
  refill_windows();
}

}  // namespace mobrin
