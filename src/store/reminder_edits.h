#pragma once
// What answering a reminder writes (RFC 9074), through the store's one
// edit door: the calendar counts as changed, a save merges it like any
// other edit, and undo takes it back as one step.
//
// Dismiss writes ACKNOWLEDGED:<now> into the alarm, so that no computer
// that reads the calendar rings it again; for a snooze alarm it also
// acknowledges the alarm that was snoozed, and the snooze alarm goes.
// Snooze acknowledges the alarm (its original, for a snooze alarm, whose
// snooze alarm goes) and adds a sibling VALARM going off `seconds` from
// now, RELATED-TO;RELTYPE=SNOOZE the original's UID (which it is given
// when it has none).
//
// Each returns false, changing nothing, when the event no longer holds
// that alarm (changed or deleted since the reminder came).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/due_reminders.h"

namespace mobrin {

bool dismiss_reminder(const DueReminder& reminder, UtcSeconds now);
bool snooze_reminder(const DueReminder& reminder, UtcSeconds now, std::int64_t seconds);
// Dismisses each of `reminders` in one undo step ("Dismiss reminders"),
// one edit per event. Returns how many were found and dismissed.
std::size_t dismiss_reminders(const std::vector<DueReminder>& reminders, UtcSeconds now);

}  // namespace mobrin
