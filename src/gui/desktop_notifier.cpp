#include "gui/desktop_notifier.h"

#include <libnotify/notify.h>

#include <map>
#include <memory>

#include "base/names.h"
#include "base/trace.h"
#include "gui/tk/command.h"

namespace mobrin {

namespace {

// The freedesktop sound theme's name for an alarm going off.
constexpr const char* ALARM_SOUND_NAME = "alarm-clock-elapsed";

// How often GLib's queue is looked at while a notification is open: an
// answer shows within a fifth of a second, and no timer runs otherwise.
constexpr int PUMP_MS = 200;

struct GObjectUnref {
  void operator()(NotifyNotification* n) const { g_object_unref(n); }
};
using NotificationPtr = std::unique_ptr<NotifyNotification, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

struct Open {
  NotificationPtr notification;
  ReminderAnswerFn on_answer;
};

struct State {
  bool initialised = false;
  int next_key = 1;
  std::map<int, Open> open;  // by our key, which the callbacks carry
  bool pumping = false;
  // A close starts the pumping afresh: a pump timer from before it (or one
  // cancelled since, which never clears `pumping`) must not keep the next
  // notification's answers waiting.
  unsigned pump_generation = 0;
};

State& state() {
  static State s;
  return s;
}

void pump() {
  // Bounded: a flood of D-Bus messages cannot hold the window's events.
  for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

void schedule_pump() {
  State& s = state();
  if (s.pumping) return;
  s.pumping = true;
  tk::after_ms(PUMP_MS, [generation = s.pump_generation](tk::Call&) {
    State& now = state();
    if (generation != now.pump_generation) return;
    now.pumping = false;
    pump();
    if (!now.open.empty()) schedule_pump();
  });
}

int key_of(gpointer data) { return static_cast<int>(reinterpret_cast<std::intptr_t>(data)); }
gpointer data_of(int key) { return reinterpret_cast<gpointer>(static_cast<std::intptr_t>(key)); }

void on_action(NotifyNotification*, char* action, gpointer data) {
  State& s = state();
  const auto found = s.open.find(key_of(data));
  if (found == s.open.end()) return;
  const ReminderAnswerFn answer = found->second.on_answer;
  const std::string name = action ? action : "";
  // Answered once: the server closes it, and a second action is not heard.
  found->second.on_answer = nullptr;
  if (!answer) return;
  if (name == "snooze5") answer(ReminderAnswer::Snooze5);
  else if (name == "snooze15") answer(ReminderAnswer::Snooze15);
  else if (name == "dismiss" || name == "default") answer(ReminderAnswer::Dismiss);
}

void on_closed(NotifyNotification*, gpointer data) {
  // Erased later, not inside the object's own signal.
  const int key = key_of(data);
  tk::after_idle([key](tk::Call&) { state().open.erase(key); });
}

bool service_has_actions() {
  GList* caps = notify_get_server_caps();
  bool found = false;
  for (GList* c = caps; c; c = c->next)
    if (c->data && std::string(static_cast<const char*>(c->data)) == "actions") found = true;
  g_list_free_full(caps, g_free);
  return found;
}

}  // namespace

bool notify_desktop(const std::string& summary, const std::string& body, ReminderAnswerFn on_answer,
                    NotificationSound sound) {
  State& s = state();
  if (!s.initialised) {
    if (!notify_init(PROGRAM)) return false;
    s.initialised = true;
  }
  // No session bus or no service answers with an empty list; one that
  // cannot show buttons would leave no way to dismiss.
  if (!service_has_actions()) return false;
  NotificationPtr n(notify_notification_new(summary.c_str(), body.c_str(), nullptr));
  if (!n) return false;
  const int key = s.next_key++;
  notify_notification_set_timeout(n.get(), NOTIFY_EXPIRES_NEVER);
  notify_notification_set_urgency(n.get(), NOTIFY_URGENCY_NORMAL);
  if (sound == NotificationSound::Alarm) notify_notification_set_hint_string(n.get(), "sound-name", ALARM_SOUND_NAME);
  notify_notification_add_action(n.get(), "snooze5", "Snooze 5 min", on_action, data_of(key), nullptr);
  notify_notification_add_action(n.get(), "snooze15", "Snooze 15 min", on_action, data_of(key), nullptr);
  notify_notification_add_action(n.get(), "dismiss", "Dismiss", on_action, data_of(key), nullptr);
  g_signal_connect(n.get(), "closed", G_CALLBACK(on_closed), data_of(key));
  GError* raw_error = nullptr;
  if (!notify_notification_show(n.get(), &raw_error)) {
    std::unique_ptr<GError, GErrorFree> error(raw_error);
    trace("Notification not shown:", error ? error->message : "no reason given");
    return false;
  }
  s.open.emplace(key, Open{std::move(n), std::move(on_answer)});
  schedule_pump();
  return true;
}

std::size_t open_desktop_notifications() { return state().open.size(); }

void close_desktop_notifications() {
  State& s = state();
  for (auto& [key, o] : s.open) {
    g_signal_handlers_disconnect_by_data(o.notification.get(), data_of(key));
    notify_notification_close(o.notification.get(), nullptr);
  }
  s.open.clear();
  ++s.pump_generation;
  s.pumping = false;
  if (s.initialised) notify_uninit();
  s.initialised = false;
}

}  // namespace mobrin
