#pragma once
// A repeat rule's parts as plain lists (read from libical's parse of the
// RRULE value), and the checks that say, before any stepping, whether a
// rule is usable at all and whether any day could ever match it: a rule
// that can never give a date must not be stepped in search of one.
#include <optional>
#include <string>
#include <vector>

#include <libical/ical.h>

namespace mobrin {

struct RuleForm {
  enum class Freq { Secondly, Minutely, Hourly, Daily, Weekly, Monthly, Yearly };
  struct Weekday {
    int ordinal = 0;  // 0: every such weekday; else the nth (negative: from the end)
    int weekday = 0;  // 0 is Sunday
  };
  Freq freq = Freq::Daily;
  long interval = 1;
  long count = 0;  // 0: none
  bool has_until = false;
  bool rscale = false;  // a calendar other than the Gregorian may be named
  std::vector<int> seconds, minutes, hours, month_days, year_days, week_nos, months, set_pos;
  std::vector<Weekday> days;
  int week_start = 1;  // 0 is Sunday

  bool sub_daily() const { return freq == Freq::Secondly || freq == Freq::Minutely || freq == Freq::Hourly; }
};

// The parts of a rule libical read; nullopt when libical read none.
std::optional<RuleForm> rule_form(const icalrecurrencetype& r);

// Why a rule's text cannot be used as written (a part out of the range
// RFC 5545 gives, a COUNT or INTERVAL below 1, a part our stepping of
// rules finer than a day does not take); nullopt when it can. `text` is
// the rule as written, `form` what libical made of it.
std::optional<std::string> unusable_rule_reason(const std::string& text, const RuleForm& form);

// False when no day of any year passes the rule's day parts taken as
// filters (BYMONTH, BYMONTHDAY, BYYEARDAY and the weekdays of BYDAY): such
// a rule can never give a date, whatever its frequency. Ordinals of BYDAY
// and BYWEEKNO only narrow a rule further, so leaving them out keeps the
// answer sound. The Gregorian calendar repeats every 400 years, so that
// span decides it.
bool some_day_matches(const RuleForm& form);

}  // namespace mobrin
