#pragma once
// Which reminders go off when: every DISPLAY and AUDIO alarm of every
// occurrence of the calendars' events (repeats and overrides, zones,
// RELATED=END, absolute triggers, REPEAT with DURATION), in UTC moments.
// A view of the unchanged tables, asked of the occurrence layer with
// repeats expanded and times in the computer's zone whatever the windows
// show: a reminder rings for a date a month view does not expand.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ical/component.h"
#include "ical/datetime.h"
#include "store/alarms.h"
#include "store/event_data.h"

namespace mobrin {

struct DueReminder {
  EventDataPtr record;        // the record whose event holds the alarm
  ical::ComponentPtr vevent;  // that event as it was read
  Alarm alarm;
  UtcSeconds due = 0;
  UtcSeconds start = 0;             // the occurrence's start
  ical::DateTimeValue local_start;  // the same in the computer's zone (a DATE for an all-day event)
  std::string summary, location;
  // Names this moment of this alarm of this date of the event across a
  // change of its component or of the computer's zone: calendar, UID,
  // date, the alarm's place and trigger, the repeat.
  std::string key;
};

// Triggers further than this from their occurrence are not looked for: a
// reminder weeks before an event is rare, and the bound keeps every
// question's work small whatever a file holds.
inline constexpr std::int64_t REMINDER_REACH = 35 * 86400;

// The alarms of the store read once, with an occurrence index of its own;
// made again (or told of an edit) when the store changes.
class ReminderFinder {
 public:
  ReminderFinder();
  ~ReminderFinder();
  ReminderFinder(const ReminderFinder&) = delete;
  ReminderFinder& operator=(const ReminderFinder&) = delete;

  // The moments in [from, to] of every ringing alarm, acknowledged ones
  // left out, in order of time (then summary, then key).
  std::vector<DueReminder> between(UtcSeconds from, UtcSeconds to) const;
  // The first such moment after `after`, looking up to `horizon` ahead.
  std::optional<UtcSeconds> next_after(UtcSeconds after, std::int64_t horizon = 86400) const;
  // Whether any event of the store has a ringing alarm.
  bool any() const;

  // Takes in one event's edit of calendar `calendar`, just made in the
  // store (`left` the component that left it, `came` the one that joined
  // it, either null), so that it answers as one made anew would: only that
  // event's alarms are read, and the occurrence index is told of the edit
  // (made again when it cannot take it in). A whole calendar's change
  // needs a new finder.
  void take_in(const std::string& calendar, const ical::Component* left, const ical::ComponentPtr& came);

 private:
  struct Data;
  std::unique_ptr<Data> data_;
};

}  // namespace mobrin
