#include "gui/occurrence_edits.h"

#include "base/names.h"
#include "gui/series_question.h"
#include "gui/shown_occurrences.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "gui/window_updates.h"
#include "store/edit.h"

namespace mobrin {

bool remove_shown(const std::string& parent, const Edate& date, const EventDataPtr& record,
                  const char* action) {
  if (shown_as_series(*record)) {
    const SeriesScope scope = ask_series_scope(parent, *record, date, action);
    if (scope == SeriesScope::Cancel) return false;
    if (scope == SeriesScope::OnlyThisDate) {
      const std::optional<Occurrence> shown = shown_occurrence(*record, date);
      if (!shown) {
        // The date is no longer one of the series' (changed meanwhile).
        tk::message_box(tk::Interp::current(),
                        {.type = "ok",
                         .icon = "error",
                         .title = std::string(PROGRAM) + ": date not found",
                         .message = "This date is no longer one of the event's dates",
                         .parent = parent});
        return false;
      }
      add_exdate(record, shown->instance);
      notify_windows(StoreChange::everything());
      return true;
    }
  }
  delete_shown_event(date, record);
  notify_windows(StoreChange::removed(record));
  return true;
}

void update_shown(const Edate& date, const EventDataPtr& record, const EventData& widgetdata) {
  update_shown_event(date, record, widgetdata);
  notify_windows(StoreChange::updated(record, widgetdata.summary, widgetdata.category));
}

}  // namespace mobrin
