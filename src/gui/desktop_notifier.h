#pragma once
// Reminders through the desktop's notification service (the freedesktop
// Notifications interface on the session D-Bus, through libnotify). Its
// answers come through GLib's main loop, which a Tk timer pumps while a
// notification is open: Tk keeps its own event loop.
#include <functional>
#include <string>

namespace mobrin {

enum class ReminderAnswer { Dismiss, Snooze5, Snooze15 };
using ReminderAnswerFn = std::function<void(ReminderAnswer)>;

// Alarm: the notification asks the service for the sound theme's
// "alarm-clock-elapsed" (the `sound-name` hint); a sound file named by a
// calendar is never passed on.
enum class NotificationSound { None, Alarm };

// Shows a notification with the actions "Snooze 5 min", "Snooze 15 min"
// and "Dismiss"; `on_answer` hears the one chosen (not a close without
// one). False, showing nothing, when no service answers or it cannot show
// actions: then the caller shows a window instead.
bool notify_desktop(const std::string& summary, const std::string& body, ReminderAnswerFn on_answer,
                    NotificationSound sound = NotificationSound::None);

// How many notifications are open and waiting for an answer.
std::size_t open_desktop_notifications();

// Closes every open notification and lets go of the service (at quit, and
// between tests).
void close_desktop_notifications();

}  // namespace mobrin
