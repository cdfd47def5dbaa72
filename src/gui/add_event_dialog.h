#pragma once
// Create and Paste: the event form for a new event on a clicked day, with a
// calendar choice. Create starts from "Enter..."; Paste from the copied
// record, whose calendar it preselects. The copied record is never changed.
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
  void make_calendar_field(const std::string& formframe) override;
};

}  // namespace mobrin
