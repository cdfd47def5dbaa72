#pragma once
// The reminders' own windows: one reminder when no notification service
// answers, and one list for many at once (those missed while Mobrin was
// not running or the computer slept, or a crowd due at one moment), so
// that no reminder is lost and none floods the screen.
#include <functional>
#include <string>
#include <vector>

#include "gui/desktop_notifier.h"
#include "store/due_reminders.h"

namespace mobrin {

inline constexpr const char* REMINDER_TITLE = "Mobrin: Reminder";
inline constexpr const char* MISSED_REMINDERS_TITLE = "Mobrin: Missed Reminders";
inline constexpr const char* MANY_REMINDERS_TITLE = "Mobrin: Reminders";

// What a reminder says: its summary, and a body with its start and
// location ("Today 09:30" / "Fri 12/18/2026 09:30", "At Room 4").
std::string reminder_summary(const DueReminder& r);
std::string reminder_body(const DueReminder& r, UtcSeconds now);
// One line of the list: start, summary, location.
std::string reminder_line(const DueReminder& r, UtcSeconds now);

// A window titled "Mobrin: Reminder" with Snooze 5 min, Snooze 15 min and
// Dismiss (the default button: Return). Closing it answers nothing.
// Returns its path.
std::string show_reminder_window(const DueReminder& r, UtcSeconds now, ReminderAnswerFn on_answer);

// The one list window of `title`: opened, or, when open, the reminders
// added to it. "Dismiss all" (Return) hands `on_dismiss_all` every
// reminder it lists; "Later" closes it. Returns its path.
std::string show_reminder_list(const std::string& title, const std::vector<DueReminder>& reminders,
                               UtcSeconds now,
                               std::function<void(const std::vector<DueReminder>&)> on_dismiss_all);

}  // namespace mobrin
