#pragma once
// A reminder as a person sets it: so long before the event's start ("at
// the start", "15 minutes before", "1 day before"), written as a DISPLAY
// VALARM with a relative TRIGGER (RFC 5545 3.6.6). Alarms that are more
// than that (EMAIL, absolute or end-related triggers, repeats) are not
// choices: they are kept as they are.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ical/component.h"

namespace mobrin {

// Seconds before the start (0: at the start).
using ReminderLead = std::int64_t;

// The leads a menu offers, in order: at the start, 5, 10, 15, 30 minutes,
// 1, 2 hours, 1 day, 1 week.
const std::vector<ReminderLead>& offered_reminder_leads();

// "15m", "1h", "2d", "1w", "0" (at the start), "90s" is not one: a whole
// number of minutes, hours, days or weeks up to four weeks. nullopt for
// anything else.
std::optional<ReminderLead> parse_reminder_lead(std::string_view word);

// "At the start", "15 minutes before", "1 hour before", "2 days before".
std::string reminder_lead_text(ReminderLead lead);

// A new DISPLAY VALARM going off `lead` before the start, saying `summary`.
ical::ComponentPtr make_reminder(ReminderLead lead, std::string_view summary);

// The lead of a VALARM that is such a choice: DISPLAY or AUDIO, a trigger
// relative to the start at or before it, no REPEAT, no ACKNOWLEDGED and no
// snooze relation. nullopt for every other alarm.
std::optional<ReminderLead> reminder_lead_of(const ical::Component& valarm);

}  // namespace mobrin
