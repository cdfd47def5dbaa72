#include "gui/reminder_scheduler.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/trace.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/desktop_notifier.h"
#include "gui/reminder_windows.h"
#include "gui/quit_sequence.h"
#include "gui/tk/command.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "store/due_reminders.h"
#include "store/reminder_clock.h"
#include "store/reminder_edits.h"

namespace mobrin {

namespace {

// The wall clock is looked at this often even with nothing due, so that a
// clock set forward or a wake-up is noticed within it.
constexpr std::int64_t TICK_SECONDS = 15;
// A reminder due longer ago than this was not rung at its time: the
// computer slept or the clock jumped. It goes to the missed list.
constexpr std::int64_t LATE_SECONDS = 90;
// Reminders missed are looked for this far back.
constexpr std::int64_t MISSED_REACH = 7 * 86400;
// The first look comes this long after start_reminders().
constexpr int FIRST_LOOK_MS = 1000;
// More due at one moment than this show in one list, not a window each.
constexpr std::size_t MOST_SHOWN_ALONE = 3;

struct Scheduler {
  bool running = false;
  bool first_look_done = false;
  std::unique_ptr<ReminderFinder> finder;
  std::unordered_set<std::string> rung;
  // Each look scheduled carries the number current when it was; a newer
  // schedule or a stop makes the older ones do nothing.
  unsigned generation = 0;
};

Scheduler& sched() {
  static Scheduler s;
  return s;
}

void schedule_look(std::int64_t ms) {
  const unsigned generation = ++sched().generation;
  auto look = [generation](tk::Call&) {
    if (generation == sched().generation) check_reminders_now();
  };
  if (ms <= 0) tk::after_idle(look);
  else tk::after_ms(static_cast<int>(ms), look);
}

void answer(const DueReminder& r, ReminderAnswer a) {
  const UtcSeconds now = reminder_now();
  bool done = false;
  switch (a) {
    case ReminderAnswer::Dismiss:
      done = dismiss_reminder(r, now);
      break;
    case ReminderAnswer::Snooze5:
      done = snooze_reminder(r, now, 5 * 60);
      break;
    case ReminderAnswer::Snooze15:
      done = snooze_reminder(r, now, 15 * 60);
      break;
  }
  if (done) {
    trace(a == ReminderAnswer::Dismiss ? "Reminder dismissed:" : "Reminder snoozed:", r.summary);
    return;
  }
  tk::MessageBoxSpec box;
  box.type = "ok";
  box.icon = "info";
  box.title = REMINDER_TITLE;
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "\"" + string.
  const std::string summary = reminder_summary(r);
  std::string message(1, '"');
  message.append(summary);
  message.append("\" was changed or deleted since this reminder came: nothing was written.");
  box.message = std::move(message);
  tk::message_box(tk::Interp::current(), box);
}

void dismiss_all(const std::vector<DueReminder>& all) {
  const std::size_t done = dismiss_reminders(all, reminder_now());
  trace("Reminders dismissed:", std::to_string(done));
}

void ring_one(const DueReminder& r, UtcSeconds now) {
  // A sound alarm's own sound file (calendar data) is never played: the
  // desktop plays its theme's alarm sound, or the display's bell rings.
  const bool audio = r.alarm.action == "AUDIO";
  auto on_answer = [r](ReminderAnswer a) { answer(r, a); };
  if (notify_desktop(reminder_summary(r), reminder_body(r, now), on_answer,
                     audio ? NotificationSound::Alarm : NotificationSound::None))
    return;
  if (audio) tk::Interp::current().try_call({"bell"});
  show_reminder_window(r, now, on_answer);
}

}  // namespace

bool reminders_enabled() { return Configs.has(setting::reminders) && Configs.get(setting::reminders).truthy(); }

void start_reminders() {
  if (!reminders_enabled()) return;
  Scheduler& s = sched();
  s.running = true;
  // Not on the way to the first window: the first look waits until it has
  // been drawn (reading the alarms and occurrences of a large store takes
  // tens of milliseconds).
  schedule_look(FIRST_LOOK_MS);
}

void stop_reminders() {
  Scheduler& s = sched();
  ++s.generation;
  s.running = false;
  s.first_look_done = false;
  s.finder.reset();
  s.rung.clear();
}

void reminders_store_changed(const StoreEdit& done, const ical::Component* left) {
  Scheduler& s = sched();
  if (done.kind == StoreEdit::Kind::Calendar) {
    s.finder.reset();
  } else if (s.finder) {
    // The edit is made: a finder that cannot take it in is made anew at the next look.
    try {
      s.finder->take_in(done.record->calendar, left, done.kind == StoreEdit::Kind::Remove ? nullptr : done.component);
    } catch (const std::exception&) {
      s.finder.reset();
    }
  }
  if (s.running && s.first_look_done && tk::Interp::exists()) schedule_look(0);
}

std::size_t reminders_rung() { return sched().rung.size(); }

void check_reminders_now() {
  Scheduler& s = sched();
  if (!s.running || quit_confirmed()) return;
  const UtcSeconds now = reminder_now();
  if (!s.finder) s.finder = std::make_unique<ReminderFinder>();
  std::vector<DueReminder> fresh;
  for (DueReminder& r : s.finder->between(now - MISSED_REACH, now))
    if (s.rung.insert(r.key).second) fresh.push_back(std::move(r));
  std::vector<DueReminder> missed, due;
  for (DueReminder& r : fresh)
    (!s.first_look_done || r.due < now - LATE_SECONDS ? missed : due).push_back(std::move(r));
  s.first_look_done = true;

  if (!missed.empty()) show_reminder_list(MISSED_REMINDERS_TITLE, missed, now, dismiss_all);
  if (due.size() > MOST_SHOWN_ALONE) show_reminder_list(MANY_REMINDERS_TITLE, due, now, dismiss_all);
  else
    for (const DueReminder& r : due) ring_one(r, now);

  const std::optional<UtcSeconds> next = s.finder->next_after(now, TICK_SECONDS);
  const std::int64_t wait = next ? std::max<std::int64_t>(1, *next - now) : TICK_SECONDS;
  schedule_look(wait * 1000);
}

}  // namespace mobrin
