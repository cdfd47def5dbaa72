#include "gui/drag_move.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "base/names.h"
#include "base/trace.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/click_state.h"
#include "gui/occurrence_edits.h"
#include "gui/series_question.h"
#include "gui/shown_occurrences.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "gui/window_updates.h"
#include "store/civil_time.h"
#include "store/move_event.h"
#include "store/queries.h"
#include "store/identifiers.h"
#include "store/series_edit.h"
#include "store/series_split.h"
#include "store/store_edit.h"
#include "store/undo_history.h"
#include "store/view_notices.h"

namespace mobrin {
namespace {

// Undoes `done` (inverse edits, in the order they were made), last first.
void undo_all(const std::vector<StoreEdit>& done) {
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    try {
      apply(*it);
    } catch (const std::exception&) {
      // The inverse of an edit just done; nothing more can be done here.
    }
  }
}

// The edits of one drop through the store's door, which shows each in
// every window: all of them or none. Returns their inverses.
std::vector<StoreEdit> apply_all(const std::vector<StoreEdit>& edits) {
  std::vector<StoreEdit> undo = apply_all_or_none(edits);
  // An added copy stands at the bottom of its cell until the next fill:
  // fill now, so that the day keeps its order.
  if (!edits.empty() && edits.front().kind == StoreEdit::Kind::Add) refill_windows();
  return undo;
}

// Moves the date of `record` shown on `from` and every later one: the
// series splits there and its later part moves as a whole; from its first
// date the whole series moves. All or nothing.
void move_later_dates(const EventDataPtr& record, const Edate& from, int days) {
  const std::optional<Occurrence> shown = shown_occurrence(*record, from);
  if (!shown) throw MoveRefused("This date is no longer one of the event's dates");
  const std::vector<StoreEdit> split = split_series(record, *shown, new_unique_uid());
  if (split.empty()) {
    apply_all(moved_series(record, days));
    return;
  }
  const std::vector<StoreEdit> undo = apply_all(split);
  const auto later = std::find_if(split.begin(), split.end(), [](const StoreEdit& e) {
    return e.kind == StoreEdit::Kind::Add && !e.component->has("RECURRENCE-ID");
  });
  try {
    apply_all(moved_series(later->record, days));
  } catch (...) {
    undo_all(undo);  // a later part that cannot move leaves the series whole
    throw;
  }
}

void say(const MonthWindow& window, const std::string& title, const std::string& message) {
  tk::Interp& in = tk::Interp::current();
  tk::message_box(in, {.type = "ok",
                       .icon = "error",
                       .title = std::string(PROGRAM) + ": " + title,
                       .message = message,
                       .parent = window.root});
  tk::force_focus(in, window.root);
}

// The edits that move the date of `record` shown on `from` alone.
std::vector<StoreEdit> only_this_date(const EventDataPtr& record, const Edate& from, int days) {
  const std::optional<Occurrence> shown = shown_occurrence(*record, from);
  if (!shown) throw MoveRefused("This date is no longer one of the event's dates");
  if (series_of(*record) == record->veventobj) return {moved_series_date(record, shown->instance, days)};
  if (!shown->repeating) return {moved_event(record, days)};  // a moved date moves again
  throw MoveRefused(
      "This date belongs to a change of this and later dates. Move the whole series, or change the date in "
      "its form");
}

}  // namespace

bool dragging_enabled() { return Configs.has(setting::fullform) && Configs.get(setting::fullform).truthy(); }

std::string day_cell_at(int rootx, int rooty) {
  tk::Interp& in = tk::Interp::current();
  const std::string path = in.call({"winfo", "containing", rootx, rooty});
  if (path.empty()) return "";
  for (const MonthWindowPtr& w : OpenMonthWindows)
    for (const auto& cell : w->daywidgets)
      if (path == cell.frame || path.starts_with(cell.frame + "."))
        return day_of_cell(cell.frame) ? cell.frame : std::string();
  return "";
}

std::optional<std::pair<MonthWindowPtr, Edate>> day_of_cell(const std::string& frame) {
  for (const MonthWindowPtr& w : OpenMonthWindows)
    for (std::size_t i = 0; i < w->daywidgets.size(); ++i) {
      if (w->daywidgets[i].frame != frame) continue;
      const int day = w->viewdate.index_to_day(static_cast<int>(i));
      if (!ViewDateManager::trueday_is_in_month(day)) return std::nullopt;
      return std::make_pair(w, Edate(w->viewdate.month(), day, w->viewdate.year()));
    }
  return std::nullopt;
}

void drop_event(MonthWindow& window, const EventDataPtr& record, const Edate& from, const Edate& to, bool copy) {
  trace(copy ? "Got Event Drop with Control" : "Got Event Drop");
  if (to == from || modal_dialog_open) return;
  ModalDialogScope guard;  // the question below is modal: no click may start another
  const int days = static_cast<int>(day_number(to) - day_number(from));
  try {
    std::vector<StoreEdit> edits;
    if (copy) {
      const std::optional<Occurrence> shown = shown_occurrence(*record, from);
      edits.push_back(copied_event(record, days, shown && shown->repeating ? &shown->instance : nullptr));
    } else if (asks_series_scope(*record)) {
      switch (ask_series_scope(window.root, *record, from, "Move", true)) {
        case SeriesScope::Cancel:
          return;
        case SeriesScope::OnlyThisDate: edits = only_this_date(record, from, days); break;
        case SeriesScope::ThisAndLater: {
          const EditStep step("Move \"" + one_line_summary(record->summary) + "\"");
          move_later_dates(record, from, days);
          return;
        }
        case SeriesScope::WholeSeries: edits = moved_series(record, days); break;
      }
    } else if (has_repeats(*record)) {
      edits = moved_series(record, days);  // shown once, it moves as a whole
    } else {
      edits.push_back(moved_event(record, days));
    }
    const EditStep step(std::string(copy ? "Copy" : "Move") + " \"" + one_line_summary(record->summary) + "\"");
    apply_all(edits);
  } catch (const MoveRefused& e) {
    say(window, "cannot move", e.what());
    return;
  } catch (const std::invalid_argument& e) {
    // A move past the dates a calendar can hold ("Start is no real date").
    say(window, "cannot move", std::string("The event cannot move there: ") + e.what());
  }
}

}  // namespace mobrin
