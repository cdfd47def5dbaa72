#pragma once
// The full form's Reminder row (setting `reminders`): one menu per
// reminder of the event (None, at the start, 5, 10, 15, 30 minutes, 1, 2
// hours, 1 day, 1 week before) and "+" for another. Alarms the menus cannot
// show (EMAIL, absolute or end-related triggers, repeats, acknowledged)
// are named and kept exactly as they are.
#include <optional>
#include <string>
#include <vector>

#include "ical/component.h"
#include "store/event_fields.h"
#include "store/reminder_choice.h"

namespace mobrin {

class ReminderFields {
 public:
  // Makes `frame` showing the reminders of `f`; `preset`, for a new event
  // without any, fills the first menu (the defaultreminder setting).
  // `changed` is the Tcl command a menu runs when picked, `plus` the one
  // the "+" button runs (the form's, which call back here).
  ReminderFields(std::string frame, const EventFields& f, std::optional<ReminderLead> preset,
                 std::string changed, const std::string& plus);

  const std::string frame;
  std::vector<std::string> inputs() const { return menus_; }
  std::string texts() const;
  // Adds a menu (the "+" button).
  void add_menu(const std::string& shown);

  // The reminders to write for an event saying `summary`: the event's own
  // components where nothing was changed, in their order; a new alarm for
  // a menu changed or added; none for a menu set to None.
  std::vector<ical::ComponentPtr> read(const EventFields& f) const;

 private:
  struct Slot {
    ical::ComponentPtr alarm;         // the event's own, if any
    std::optional<ReminderLead> lead;  // shown by a menu when a choice
    std::size_t menu = 0;             // its menu, for a choice
  };
  std::vector<Slot> slots_;  // the event's alarms in order
  std::vector<std::string> menus_;
  std::vector<std::string> initial_shown_;  // what each of the first menus showed
  std::string changed_;
  std::optional<ReminderLead> preset_;
};

// The text a menu shows for `lead` ("None" for nullopt).
std::string reminder_menu_text(std::optional<ReminderLead> lead);

}  // namespace mobrin
