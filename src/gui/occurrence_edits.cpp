#include "gui/occurrence_edits.h"

#include "base/names.h"
#include "gui/delete_notice_line.h"
#include "gui/form_rows.h"
#include "gui/series_question.h"
#include "gui/shown_occurrences.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "store/edit.h"
#include "store/series_edit.h"
#include "store/series_split.h"
#include "store/undo_history.h"
#include "store/view_notices.h"

namespace mobrin {

namespace {

// Whether removing `record` asks which dates go: a date of a shown series,
// or one shown by an override of one of its dates.
bool asks_scope(const EventData& record) {
  return shown_as_series(record) || (shown_settings().expandrepeats && is_series_override(record));
}

// The removal as one undo step, asking first for a date of a series.
bool remove_as_asked(const std::string& parent, const Edate& date, const EventDataPtr& record,
                     const char* action) {
  const EditStep step(std::string(action) + " \"" + one_line_summary(record->summary) + "\"");
  if (asks_scope(*record)) {
    const SeriesScope scope = ask_series_scope(parent, *record, date, action, full_form_on());
    if (scope == SeriesScope::Cancel) return false;
    if (scope == SeriesScope::WholeSeries) {
      delete_whole_series(record);
      return true;
    }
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
    if (scope == SeriesScope::OnlyThisDate) {
      remove_series_date(record, *shown, shown_settings());
      return true;
    }
    try {
      remove_series_from(record, *shown);
    } catch (const std::runtime_error& e) {
      tk::message_box(tk::Interp::current(), {.type = "ok",
                                              .icon = "error",
                                              .title = std::string(PROGRAM) + ": series not changed",
                                              .message = e.what(),
                                              .parent = parent});
      return false;
    }
    return true;
  }
  delete_shown_event(date, record);
  return true;
}

}  // namespace

bool remove_shown(const std::string& parent, const Edate& date, const EventDataPtr& record,
                  const char* action) {
  if (!remove_as_asked(parent, date, record, action)) return false;
  show_delete_notice(action, record->summary);
  return true;
}

void update_shown(const Edate& date, const EventDataPtr& record, const EventData& widgetdata) {
  const EditStep step("Change \"" + one_line_summary(record->summary) + "\"");
  update_shown_event(date, record, widgetdata);
}

}  // namespace mobrin
