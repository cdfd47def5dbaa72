#include "gui/window_updates.h"

#include <utility>
#include <vector>

#include "gui/calendars_window.h"
#include "gui/delete_notice_line.h"
#include "gui/month_window.h"
#include "gui/reminder_scheduler.h"
#include "gui/shown_occurrences.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "store/queries.h"
#include "store/store_edit.h"

namespace mobrin {

StoreChange StoreChange::added(const Edate& edate, EventDataPtr record) {
  StoreChange change;
  change.kind = Kind::Added;
  change.edate = edate;
  change.record = std::move(record);
  return change;
}

StoreChange StoreChange::updated(EventDataPtr record) {
  std::string summary = record->summary;
  std::string category = record->category;
  return updated(std::move(record), std::move(summary), std::move(category));
}

StoreChange StoreChange::updated(EventDataPtr record, std::string summary, std::string category) {
  StoreChange change;
  change.kind = Kind::Updated;
  change.record = std::move(record);
  change.summary = std::move(summary);
  change.category = std::move(category);
  return change;
}

StoreChange StoreChange::removed(EventDataPtr record) {
  StoreChange change;
  change.kind = Kind::Removed;
  change.record = std::move(record);
  return change;
}

StoreChange StoreChange::summary_typed(EventDataPtr record, std::string entry) {
  StoreChange change;
  change.kind = Kind::SummaryTyped;
  change.summary = record->summary;
  change.record = std::move(record);
  change.typed_in = std::move(entry);
  return change;
}

StoreChange StoreChange::everything() { return StoreChange{}; }

void replace_entry_text(const std::string& entry, const std::string& text) {
  tk::Interp& in = tk::Interp::current();
  const std::string state = in.call({entry, "cget", "-state"});
  if (state != "normal") in.call({entry, "configure", "-state", "normal"});
  in.call({entry, "delete", 0, "end"});
  in.call({entry, "insert", 0, fixTkBMP(text)});
  if (state != "normal") in.call({entry, "configure", "-state", state});
}

namespace {

void show_change(MonthWindow& window, const StoreChange& change) {
  using Kind = StoreChange::Kind;
  switch (change.kind) {
    case Kind::Added:
      // Below the cell's other entries; the day's order returns at the next fill.
      window.show_new_event(change.edate, change.record);
      return;
    case Kind::Updated: {
      const std::string entry = window.entry_for(*change.record);
      if (entry.empty()) return;
      replace_entry_text(entry, change.summary);
      window.recolor_entry(entry, change.category, change.record->calendar);
      return;
    }
    case Kind::Removed:
      window.remove_entry(*change.record);
      return;
    case Kind::SummaryTyped: {
      const std::string entry = window.entry_for(*change.record);
      if (!entry.empty() && entry != change.typed_in) replace_entry_text(entry, change.summary);
      return;
    }
    case Kind::Everything:
      window.fill_events();
      return;
  }
}

// Shows `change` in every window; the kept occurrences already know it.
void show_in_windows(const StoreChange& change) {
  // A shown record may stand in many cells (its repeats, its days) and its
  // cells show more than its summary: every window fills its month again.
  const bool occurrences = shown_settings().any();
  const std::vector<MonthWindowPtr> windows = OpenMonthWindows;
  for (const auto& window : windows)
    show_change(*window, occurrences ? StoreChange::everything() : change);
  // Counts change with events, and calendars come and go with a reload.
  if (change.kind != StoreChange::Kind::SummaryTyped) refresh_calendars_window();
}

}  // namespace

void notify_windows(const StoreChange& change) {
  // The kept occurrences are the store's as it was.
  forget_shown_occurrences();
  show_in_windows(change);
}

void refill_windows() { show_in_windows(StoreChange::everything()); }

namespace {

struct Typing {
  const EventData* record = nullptr;
  std::string entry;
};
Typing typing;
}  // namespace

TypedSummary::TypedSummary(const EventData& record, std::string entry) { typing = {&record, std::move(entry)}; }
TypedSummary::~TypedSummary() { typing = {}; }

void listen_to_store_edits() {
  set_store_edit_listener([](const StoreEdit& done, const std::optional<Edate>& filed_before,
                             const ical::Component* left) {
    using Kind = StoreEdit::Kind;
    // After any further change Undo would undo that one, not the delete
    // the notice names: the notice goes (a delete shows its own after).
    hide_delete_notices();
    // What is due may have changed with it.
    reminders_store_changed(done, left);
    // The kept occurrences first learn the edit, or are forgotten.
    if (done.kind == Kind::Calendar)
      forget_shown_occurrences();
    else
      take_in_shown_occurrences(done.record->calendar, left,
                                done.kind == Kind::Remove ? nullptr : done.component.get());
    const auto filed_now = done.record ? filed_date(*done.record) : std::nullopt;
    switch (done.kind) {
      case Kind::Add:
        // A new event below its cell's others; one put back in its place
        // (an undone delete) refills the windows, which shows that place.
        show_in_windows(filed_now && !done.position ? StoreChange::added(*filed_now, done.record)
                                                    : StoreChange::everything());
        return;
      case Kind::Remove:
        show_in_windows(StoreChange::removed(done.record));
        return;
      case Kind::Calendar:
        show_in_windows(StoreChange::everything());
        return;
      case Kind::Replace:
        if (typing.record == done.record.get()) {
          show_in_windows(StoreChange::summary_typed(done.record, typing.entry));
          return;
        }
        // In place when it stays on its day; moved, every window refills
        // (which also keeps the day's entries in order).
        show_in_windows(filed_now && filed_now == filed_before ? StoreChange::updated(done.record)
                                                               : StoreChange::everything());
        return;
    }
  });
}

}  // namespace mobrin
