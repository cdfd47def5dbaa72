#pragma once
// The repeats a user can choose in the event form and on the command line
// (every N days, weeks on some weekdays, months on a day or a weekday, or
// years; ending never, on a date or after N dates), the RRULE value each
// writes, the choice a written rule reads back as, and its words. A rule
// that reads as no choice is the file's own (a custom rule): it is shown,
// never rewritten, unless the user picks another repeat.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "store/edate.h"
#include "store/event_fields.h"

namespace mobrin {

enum class RepeatFrequency { Daily, Weekly, Monthly, Yearly };
// Monthly: on the start's day of the month, on its weekday's place in the
// month ("the second Tuesday"), or on the last such weekday.
enum class MonthlyOn { DayOfMonth, NthWeekday, LastWeekday };
enum class RepeatEnds { Never, OnDate, AfterCount };

struct RepeatChoice {
  RepeatFrequency frequency = RepeatFrequency::Weekly;
  int every = 1;                   // INTERVAL
  std::array<bool, 7> weekdays{};  // Weekly: Sunday first
  MonthlyOn monthly = MonthlyOn::DayOfMonth;
  RepeatEnds ends = RepeatEnds::Never;
  Edate until;  // OnDate: the last date, included
  int count = 0;  // AfterCount: how many dates, the start's included
  bool operator==(const RepeatChoice&) const = default;
};

// 0 for Sunday to 6 for Saturday.
int weekday_of(const Edate& date);

// What picking `frequency` gives for an event starting on `start`: every
// one of them, weekly on the start's weekday, monthly on its day, no end.
RepeatChoice default_repeat(RepeatFrequency frequency, const Edate& start);

// Why `choice` cannot be written for an event with fields `f`, naming the
// field ("Repeat: the end date is before the start"); nullopt when it can.
std::optional<std::string> repeat_error(const RepeatChoice& choice, const EventFields& f);

// The RRULE value of `choice` for the event `f` starts. UNTIL is written
// as RFC 5545 asks: a date for an all-day event, a UTC time for one with a
// zone, a local time for a floating one; it is the last date's start, so
// that date is included. Throws std::invalid_argument when repeat_error
// names a fault.
std::string rrule_value(const RepeatChoice& choice, const EventFields& f);

// The choice the RRULE value `rule` of the event `f` reads as; nullopt for
// a rule no choice writes (BYHOUR, BYWEEKNO, several months, a day that is
// not the start's, both UNTIL and COUNT, an unknown part...): a custom one.
std::optional<RepeatChoice> read_repeat(std::string_view rule, const EventFields& f);

// In words, for the line beside the Repeat row: "Every 2 weeks on Monday
// and Thursday, until 3/16/2027".
std::string repeat_words(const RepeatChoice& choice, const Edate& start);

// The frequency a command-line word names ("daily", "weekly", "monthly",
// "yearly"); nullopt for any other.
std::optional<RepeatFrequency> frequency_named(std::string_view word);

}  // namespace mobrin
