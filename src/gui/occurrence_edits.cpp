/*
 * Carries out the removal or change of a shown event, first asking how far it reaches when the
 * event belongs to a series. Both series paths take the scope from ask_series_scope, look the date
 * up again with shown_occurrence and then make the store call for that scope. They return false on
 * Cancel, on a date that is gone and on a caught refusal, the last two after an error box. Events
 * outside a series are removed or updated directly.
 */
#include "gui/occurrence_edits.h"

#include "base/names.h"
#include "gui/delete_notice_line.h"
#include "gui/event_form_writes.h"
#include "gui/form_rows.h"
#include "gui/series_question.h"
#include "gui/shown_occurrences.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "store/edit.h"
#include "store/identifiers.h"
#include "store/series_edit.h"
#include "store/series_split.h"
#include "store/series_update.h"
#include "store/undo_history.h"
#include "store/view_notices.h"

namespace mobrin {

namespace {

// The removal as one undo step, asking first for a date of a series.
bool remove_as_asked(const std::string& parent, const Edate& date, const EventDataPtr& record,
                     const char* action) {
  // Lives until the function returns, so whatever the chosen branch removes falls into one undo
  // step. Action "Delete" on an event called Lunch names it: Delete "Lunch".
  const EditStep step(std::string(action) + " \"" + one_line_summary(record->summary) + "\"");
  if (asks_series_scope(*record)) {
    const SeriesScope scope = ask_series_scope(parent, *record, date, action, full_form_on());
    if (scope == SeriesScope::Cancel) return false;
    if (scope == SeriesScope::WholeSeries) {
      delete_whole_series(record);
      return true;
    }
    // Looked up after the question, because the series can change while the dialog waits. The
    // whole-series branch above needs no date and so comes first.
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
    // Reached for this and later dates. A runtime_error becomes an error box and false; other
    // exceptions pass on to the caller.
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

void say_not_changed(const std::string& parent, const std::string& why) {
  tk::message_box(tk::Interp::current(), {.type = "ok",
                                          .icon = "error",
                                          .title = std::string(PROGRAM) + ": series not changed",
                                          .message = why,
                                          .parent = parent});
}

}  // namespace

// An override record counts through the second test only while expandrepeats is on.
bool asks_series_scope(const EventData& record) {
  return shown_as_series(record) || (shown_settings().expandrepeats && is_series_override(record));
}

bool update_series_as_asked(const std::string& parent, const Edate& date, const EventDataPtr& record,
                            const EventFields& after) {
  const SeriesScope scope = ask_series_scope(parent, *record, date, "Update", true);
  if (scope == SeriesScope::Cancel) return false;
  // Needed here for the whole series as well, since series_changed also works from the shown date.
  const std::optional<Occurrence> shown = shown_occurrence(*record, date);
  if (!shown) {
    say_not_changed(parent, "This date is no longer one of the event's dates");
    return false;
  }
  try {
    // The switch only gathers edits; they are written together by one call below, so an exception
    // while gathering comes before that write.
    std::vector<StoreEdit> edits;
    switch (scope) {
      case SeriesScope::OnlyThisDate:
        // One date cannot carry a repeat of its own, so a rule that differs from the shown one is
        // refused for this scope.
        if (after.rrule != fields_shown(record, *shown).rrule) {
          say_not_changed(parent, "A change of the repeat changes this and later dates, or the whole series");
          return false;
        }
        edits = date_changed(record, *shown, after);
        break;
      case SeriesScope::ThisAndLater: edits = later_dates_changed(record, *shown, after, new_unique_uid()); break;
      default: edits = series_changed(record, *shown, after); break;
    }
    // A zone the event was already in needs nothing new in the file, so
    // that an undo gives back the file's very bytes.
    const EventFields shown_fields = fields_shown(record, *shown);
    // The zone is passed on when a timed result was all-day before or had another zone. Moving
    // 09:00 to 10:00 in the same zone passes an empty string, and so does turning a timed event
    // into an all-day one.
    const bool new_zone = !after.all_day && (shown_fields.all_day || after.zone != shown_fields.zone);
    write_series_edits(record, edits, new_zone ? after.zone : std::string());
  } catch (const std::runtime_error& e) {
    say_not_changed(parent, e.what());
    // invalid_argument derives from logic_error, not runtime_error, so the handler above does not
    // catch it.
    return false;
  } catch (const std::invalid_argument& e) {
    say_not_changed(parent, std::string("The change cannot be written: ") + e.what());
    return false;
  }
  return true;
}

bool remove_shown(const std::string& parent, const Edate& date, const EventDataPtr& record,
                  const char* action) {
  if (!remove_as_asked(parent, date, record, action)) return false;
  // Comes after a removal that went through, when the undo step has already closed with the return
  // of remove_as_asked.
  show_delete_notice(action, record->summary);
  return true;
}

void update_shown(const Edate& date, const EventDataPtr& record, const EventData& widgetdata) {
  // The step takes its name from the summary before the update: renaming Lunch to Dinner is listed
  // as Change "Lunch".
  const EditStep step("Change \"" + one_line_summary(record->summary) + "\"");
  update_shown_event(date, record, widgetdata);
}

}  // namespace mobrin
