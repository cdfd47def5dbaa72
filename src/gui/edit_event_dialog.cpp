#include "gui/edit_event_dialog.h"

#include <stdexcept>

#include "gui/click_state.h"
#include "gui/event_form_writes.h"
#include "gui/occurrence_edits.h"
#include "gui/quit_sequence.h"
#include "gui/shown_occurrences.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "store/edit.h"
#include "store/locale_settings.h"
#include "store/series_update.h"

namespace mobrin {

EditEventDialog::EditEventDialog(std::string root, Edate edate, std::string icsfilename_,
                                 EventDataPtr icsdata)
    : EventDialog(std::move(root), edate, "View/Edit", std::move(icsdata)),
      icsfilename(std::move(icsfilename_)) {
  open();
}

void EditEventDialog::make_calendar_field(const std::string& formframe, int row) {
  tk::Interp& in = tk::Interp::current();
  const std::string label = formframe + ".calendar";
  in.call({"label", label, "-text", fixTkBMP(icsfilename), "-relief", "ridge"});
  in.call({"grid", label, "-row", row, "-column", 1, "-sticky", "w"});
  style_input(label);
}

int EditEventDialog::make_notes(const std::string& formframe, int row) {
  if (!shown_as_series(*icsdata)) return row;
  tk::Interp& in = tk::Interp::current();
  // Opened from one of its dates: the form is the whole series'.
  const std::string note = formframe + ".repeats";
  in.call({"label", note, "-text",
           "This event repeats; you opened its date of " + shown_date(edate, edate.as_string()) +
               (fullform ? ". Update asks which dates change." : ". Update changes every date."),
           "-anchor", "w"});
  in.call({"grid", note, "-row", row, "-column", 0, "-columnspan", 2, "-sticky", "w"});
  style_input(note);
  return row + 1;
}

EventFields EditEventDialog::initial_fields() const {
  if (icsdata->veventobj) {
    try {
      // Opened on a date of a series: that date's times, for a change of
      // that date, of it and later ones, or of all of them.
      if (asks_series_scope(*icsdata))
        if (const std::optional<Occurrence> shown = shown_occurrence(*icsdata, edate))
          return fields_shown(icsdata, *shown);
      return read_fields(*icsdata->veventobj);
    } catch (const std::invalid_argument&) {
      // No usable start: no day shows it, so it is not opened; kept safe.
    }
  }
  return EventDialog::initial_fields();
}

void EditEventDialog::make_action_buttons(const std::string& toolbar) {
  tk::Interp& in = tk::Interp::current();
  const std::string update = make_button(toolbar + ".update", "Update", [this] { onUpdateEvent(); });
  in.call({"pack", update, "-side", "left", "-expand", "no"});
  default_button = update;
  // Copy and Delete spread over the middle of the toolbar.
  const std::string middle = toolbar + ".middle";
  in.call({"frame", middle});
  in.call({"pack", middle, "-side", "left", "-expand", "yes"});
  const std::string copy = make_button(middle + ".copy", "Copy", [this] { onCopyEvent(); });
  in.call({"pack", copy, "-side", "left", "-expand", "yes"});
  const std::string remove = make_button(middle + ".delete", "Delete", [this] { onDeleteEvent(); });
  in.call({"pack", remove, "-side", "left", "-expand", "yes"});
}

void EditEventDialog::onUpdateEvent() {
  if (quit_confirmed()) return;  // nothing is saved any more
  if (fullform) return update_from_full_form();
  const CommonInputs inputs = inputs_to_store();
  EventData widgetdata;
  widgetdata.calendar = icsfilename;
  widgetdata.summary = inputs.summary;
  widgetdata.description = inputs.description;
  widgetdata.category = inputs.category;
  update_shown(edate, icsdata, widgetdata);
  destroy();
}

void EditEventDialog::update_from_full_form() {
  const std::optional<EventFields> fields = fields_from_form();
  if (!fields) return;  // the form says why and keeps every input
  const ical::ComponentPtr& old = icsdata->veventobj;
  if (!old) return;
  if (asks_series_scope(*icsdata)) {
    // The form stays open when the user cancels or the change is refused.
    if (update_series_as_asked(dialogwin, edate, icsdata, *fields)) destroy();
    return;
  }
  // A new component, so that the old one stays whole for whoever holds it.
  auto changed = std::make_shared<ical::Component>(*old);
  apply_fields(*changed, read_fields(*old), *fields);
  write_replaced_event(icsdata, std::move(changed), fields->zone);
  destroy();
}

void EditEventDialog::onCopyEvent() { CopiedEvent = icsdata; }

void EditEventDialog::onDeleteEvent() {
  if (quit_confirmed()) return;
  if (!remove_shown(dialogwin, edate, icsdata, "Delete")) return;
  destroy();
}

}  // namespace mobrin
