/*
 * Holds one replaceable clock function for the whole process and tells the time from it, or from
 * the system's clock while none is installed.
 */
#include "store/reminder_clock.h"

#include <ctime>
#include <utility>

namespace mobrin {

namespace {

ReminderClock& installed() {
  static ReminderClock clock;
  return clock;
}

}  // namespace

ReminderClock set_reminder_clock(ReminderClock clock) { return std::exchange(installed(), std::move(clock)); }

std::int64_t reminder_now() {
  if (installed()) return installed()();
  return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace mobrin
