#pragma once
// The wall clock the reminders follow, in seconds since the epoch (UTC).
// One process-wide seam, as disk_env.h is for files, so that a test can
// move the clock forward and back and see what goes off.
#include <cstdint>
#include <functional>

namespace mobrin {

using ReminderClock = std::function<std::int64_t()>;

// Installs `clock` (empty: the system's). Returns the previous one.
ReminderClock set_reminder_clock(ReminderClock clock);
std::int64_t reminder_now();

}  // namespace mobrin
