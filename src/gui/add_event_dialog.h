#pragma once
// Create and Paste: the event form for a new event on a clicked day, with a
// calendar choice. Create starts from "Enter..." (the full form: all day on
// that day); Paste from the copied record, whose calendar it preselects (the
// full form: its times moved to that day). The copied record is never
// changed. Only shown calendars are offered; when there are calendars but
// every one is hidden, a message box says so instead of the form.
#include <memory>
#include <optional>
#include <string>

#include "gui/event_dialog.h"

namespace mobrin {

class AddEventDialog : public EventDialog {
 public:
  // Builds the dialog over `root` for `edate` and runs it until it closes.
  // Create: only root and edate. Paste: titletype "Paste", the copied record
  // and its calendar file name.
  AddEventDialog(std::string root, Edate edate, std::string titletype = "Create",
                 EventDataPtr icsdata = nullptr,
                 std::optional<std::string> initcalendar = std::nullopt);

  std::optional<std::string> initcalendar;
  std::unique_ptr<tk::Variable> calendarvar;
  FixMap icsfilesfixmap;     // shown calendar name -> calendar file name
  std::string calendarmenu;  // the calendar option menu's menubutton

  // The calendar file name now chosen.
  std::optional<std::string> fetch_from_customs() const override;
  // The Create button: stores a new event with a fresh uid and shows it.
  void onAddEvent();

 protected:
  void make_action_buttons(const std::string& toolbar) override;
  void make_calendar_field(const std::string& formframe, int row) override;
  FormRole form_role() const override;
  EventFields initial_fields() const override;

 private:
  // Create with the full form: new_event, or for a paste pasted_copy.
  void add_from_full_form();

  const bool pasting_;
};

}  // namespace mobrin
