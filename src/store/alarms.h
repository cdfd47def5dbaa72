#pragma once
// The VALARMs of an event as the reminders read them (RFC 5545 3.6.6 and
// RFC 9074): when each goes off relative to an occurrence, whether it was
// acknowledged, and which alarm a snooze alarm stands for. A view of the
// kept components: nothing here changes them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ical/component.h"

namespace mobrin {

// Seconds since the epoch, UTC.
using UtcSeconds = std::int64_t;

struct AlarmTrigger {
  enum class Anchor { Start, End, Absolute };
  Anchor anchor = Anchor::Start;
  std::int64_t offset = 0;  // Start, End: seconds after the anchor (negative: before)
  UtcSeconds at = 0;        // Absolute: the moment
};

struct Alarm {
  ical::ComponentPtr component;  // the VALARM
  std::size_t index = 0;         // among the event's VALARMs, in file order
  std::string action;            // upper-cased: DISPLAY, AUDIO, EMAIL, ...
  AlarmTrigger trigger;
  int repeat = 0;                // extra times after the first (REPEAT with DURATION)
  std::int64_t interval = 0;     // seconds between them
  std::optional<UtcSeconds> acknowledged;
  std::string uid;
  std::string snooze_of;         // RELATED-TO;RELTYPE=SNOOZE: the UID of the alarm it snoozes
  std::string description;       // its DESCRIPTION, unescaped

  // DISPLAY and AUDIO alarms go off on this computer; the others (EMAIL,
  // PROCEDURE, unknown) are kept but never rung here.
  bool rings() const { return action == "DISPLAY" || action == "AUDIO"; }
  // Its moments for an occurrence from `start` to `end` (UTC): the trigger
  // and its repeats, in order.
  std::vector<UtcSeconds> moments(UtcSeconds start, UtcSeconds end) const;
  // Whether the moment `due` is covered by its ACKNOWLEDGED.
  bool acknowledged_at(UtcSeconds due) const { return acknowledged && *acknowledged >= due; }
};

// Every VALARM of `vevent` with a trigger that can be read; one without
// (missing or malformed TRIGGER) is skipped, and stays in the file.
std::vector<Alarm> read_alarms(const ical::Component& vevent);

// A DATE-TIME value in UTC (yyyymmddThhmmssZ); a floating one is read in
// the computer's zone. nullopt when it is no date-time.
std::optional<UtcSeconds> parse_utc_moment(std::string_view raw);
// yyyymmddThhmmssZ of `t`.
std::string format_utc_moment(UtcSeconds t);

}  // namespace mobrin
