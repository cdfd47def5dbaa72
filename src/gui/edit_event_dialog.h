#pragma once
// View/Edit: the event form for a stored event, which it can update, copy
// (for a later paste) or delete. The calendar is shown but cannot change;
// the full form also shows the event's times in its own zone and, read
// only, its organizer, attendees and status.
#include <string>

#include "gui/event_dialog.h"

namespace mobrin {

class EditEventDialog : public EventDialog {
 public:
  // Builds the dialog over `root` for the stored record `icsdata` of
  // calendar `icsfilename` on `edate`, and runs it until it closes.
  EditEventDialog(std::string root, Edate edate, std::string icsfilename, EventDataPtr icsdata);

  std::string icsfilename;

  void onUpdateEvent();
  void onCopyEvent();
  void onDeleteEvent();

 protected:
  void make_action_buttons(const std::string& toolbar) override;
  void make_calendar_field(const std::string& formframe, int row) override;
  int make_notes(const std::string& formframe, int row) override;
  FormRole form_role() const override { return FormRole::Edit; }
  // The event's own fields: its real start and end, in its own zone.
  EventFields initial_fields() const override;

 private:
  // Update with the full form: the changed fields written on a copy of the
  // component, which then replaces it.
  void update_from_full_form();
};


}  // namespace mobrin
