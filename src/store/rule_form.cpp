/*
 * Turns libical's parsed recurrence into plain lists, then judges the rule. The copy feeds two
 * separate tests: one compares it, along with the rule's written text, against allowed ranges and
 * returns the first objection, the other walks real dates looking for one that the day filters let
 * through. An empty list means "no restriction" throughout. The weekday numbers set while copying,
 * 0 to 6 from Sunday, are later used directly as vector indexes, so both places must change
 * together.
 */
#include "store/rule_form.h"

#include <algorithm>
#include <cstdlib>

#include "base/ascii.h"
#include "store/civil_time.h"

namespace mobrin {
namespace {

// The size bound is needed beside the end marker, since an array filled to its last slot need not
// hold one.
std::vector<int> list_of(const short* list, int size) {
  std::vector<int> out;
  for (int i = 0; i < size && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(list[i]);
  return out;
}

std::optional<RuleForm::Freq> freq_of(icalrecurrencetype_frequency f) {
  switch (f) {
    case ICAL_SECONDLY_RECURRENCE: return RuleForm::Freq::Secondly;
    case ICAL_MINUTELY_RECURRENCE: return RuleForm::Freq::Minutely;
    case ICAL_HOURLY_RECURRENCE: return RuleForm::Freq::Hourly;
    case ICAL_DAILY_RECURRENCE: return RuleForm::Freq::Daily;
    case ICAL_WEEKLY_RECURRENCE: return RuleForm::Freq::Weekly;
    case ICAL_MONTHLY_RECURRENCE: return RuleForm::Freq::Monthly;
    case ICAL_YEARLY_RECURRENCE: return RuleForm::Freq::Yearly;
    default: return std::nullopt;
  }
}

// An empty list passes, so a part the rule leaves out is never out of range. With signed_range the
// bounds apply to the absolute value and 0 is refused: for 1 to 31, both 31 and -31 pass while 0
// and -32 fail.
bool all_within(const std::vector<int>& list, int low, int high, bool signed_range) {
  return std::all_of(list.begin(), list.end(), [&](int v) {
    if (signed_range) return v != 0 && std::abs(v) >= low && std::abs(v) <= high;
    return v >= low && v <= high;
  });
}

// The value of the part NAME= as written, for the numbers libical keeps
// in a form that hides what was written (a COUNT of 0, a negative one).
std::optional<std::string> part_value(const std::string& text, std::string_view name) {
  // In "FREQ=DAILY;COUNT=0" the first part ends at 10, the search resumes at 11 and COUNT gives
  // "0". After the last part `at` is one past the text's size, which ends the loop.
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t semi = std::min(text.find(';', at), text.size());
    const std::string_view part(text.data() + at, semi - at);
    // The size test comes first so that the index of '=' stays inside the part.
    if (part.size() > name.size() && part[name.size()] == '=' && iequals(part.substr(0, name.size()), name))
      return std::string(part.substr(name.size() + 1));
    at = semi + 1;
  }
  return std::nullopt;
}

bool positive_number(const std::string& digits) {
  // Ten digits at most keep strtoll clear of overflow. An empty value, as in "COUNT=", is refused
  // here, and a sign fails the digit test below.
  if (digits.empty() || digits.size() > 10) return false;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  return std::strtoll(digits.c_str(), nullptr, 10) >= 1;
}

}  // namespace

std::optional<RuleForm> rule_form(const icalrecurrencetype& r) {
  const auto freq = freq_of(r.freq);
  if (!freq) return std::nullopt;
  RuleForm f;
  f.freq = *freq;
  f.interval = r.interval;
  f.count = r.count;
  f.has_until = !icaltime_is_null_time(r.until);
  f.rscale = r.rscale != nullptr;
  f.seconds = list_of(r.by_second, ICAL_BY_SECOND_SIZE);
  f.minutes = list_of(r.by_minute, ICAL_BY_MINUTE_SIZE);
  f.hours = list_of(r.by_hour, ICAL_BY_HOUR_SIZE);
  f.month_days = list_of(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
  f.year_days = list_of(r.by_year_day, ICAL_BY_YEARDAY_SIZE);
  f.week_nos = list_of(r.by_week_no, ICAL_BY_WEEKNO_SIZE);
  f.set_pos = list_of(r.by_set_pos, ICAL_BY_SETPOS_SIZE);
  for (int i = 0; i < ICAL_BY_MONTH_SIZE && r.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    // A leap month (of another calendar) is kept as 13 and up, which no
    // Gregorian month matches.
    f.months.push_back(icalrecurrencetype_month_month(r.by_month[i]) +
                       (icalrecurrencetype_month_is_leap(r.by_month[i]) ? 100 : 0));
  }
  // libical numbers weekdays from Sunday as 1, hence the subtraction: -1FR becomes ordinal -1,
  // weekday 5.
  for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
    f.days.push_back({icalrecurrencetype_day_position(r.by_day[i]),
                      static_cast<int>(icalrecurrencetype_day_day_of_week(r.by_day[i])) - 1});
  // Without a WKST the week starts on Monday, the default of RFC 5545.
  f.week_start = r.week_start == ICAL_NO_WEEKDAY ? 1 : static_cast<int>(r.week_start) - 1;
  return f;
}

std::optional<std::string> unusable_rule_reason(const std::string& text, const RuleForm& f) {
  if (auto count = part_value(text, "COUNT"); count && !positive_number(*count)) return "COUNT=" + *count + " is not a count";
  if (auto interval = part_value(text, "INTERVAL"); interval && !positive_number(*interval))
    return "INTERVAL=" + *interval + " is not an interval";
  // The text test passes when INTERVAL is absent; this one looks at the number libical actually
  // kept.
  if (f.interval < 1) return "its INTERVAL is not an interval";
  // 60 is allowed for a leap second.
  if (!all_within(f.seconds, 0, 60, false)) return "a BYSECOND is out of range";
  if (!all_within(f.minutes, 0, 59, false)) return "a BYMINUTE is out of range";
  if (!all_within(f.hours, 0, 23, false)) return "a BYHOUR is out of range";
  if (!all_within(f.month_days, 1, 31, true)) return "a BYMONTHDAY is out of range";
  if (!all_within(f.year_days, 1, 366, true)) return "a BYYEARDAY is out of range";
  if (!all_within(f.week_nos, 1, 53, true)) return "a BYWEEKNO is out of range";
  if (!all_within(f.set_pos, 1, 366, true)) return "a BYSETPOS is out of range";
  // Other calendars can have a thirteenth or a leap month, so a rule with RSCALE skips this test.
  // Otherwise a leap month fails it, being stored with 100 added.
  if (!f.rscale && !all_within(f.months, 1, 12, false)) return "a BYMONTH is out of range";
  for (const RuleForm::Weekday& d : f.days)
    if (d.ordinal < -53 || d.ordinal > 53) return "a BYDAY is out of range";
  if (f.sub_daily()) {
    // Rules finer than a day are stepped by our own code (libical's search
    // for the next match has no bound): it takes what RFC 5545 allows there.
    if (f.rscale) return "RSCALE is not taken with a frequency finer than a day";
    if (!f.week_nos.empty()) return "BYWEEKNO is only for a yearly rule";
    for (const RuleForm::Weekday& d : f.days)
      if (d.ordinal != 0) return "a numbered BYDAY is only for a monthly or yearly rule";
  }
  return std::nullopt;
}

bool some_day_matches(const RuleForm& f) {
  if (f.rscale) return true;  // another calendar's months: not decided here
  // Weekdays alone always find a match, as each one comes round every week.
  if (f.month_days.empty() && f.year_days.empty() && f.months.empty()) return true;
  // Without BYDAY all seven entries start true; otherwise only the listed ones are set.
  std::vector<bool> weekday(7, f.days.empty());
  for (const RuleForm::Weekday& d : f.days) weekday[d.weekday] = true;
  auto in = [](const std::vector<int>& list, int v) { return list.empty() || std::find(list.begin(), list.end(), v) != list.end(); };
  // 146097 days are 400 Gregorian years and exactly 20871 weeks, so weekdays repeat along with the
  // dates.
  const std::int64_t first = days_from_civil(2000, 1, 1);
  for (std::int64_t d = first; d < first + 146097; ++d) {
    const Edate date = civil_from_days(d);
    if (!in(f.months, date.month)) continue;
    // Day 0 is Thursday, 1 January 1970, hence the 4: 1 January 2000 is day 10957 and gives 6,
    // Saturday.
    if (!weekday[static_cast<std::size_t>(((d + 4) % 7 + 7) % 7)]) continue;
    if (!f.month_days.empty()) {
      const std::int64_t next_month = date.month == 12 ? days_from_civil(date.year + 1, 1, 1)
                                                       : days_from_civil(date.year, date.month + 1, 1);
      const int month_length = static_cast<int>(next_month - days_from_civil(date.year, date.month, 1));
      // A day is tried counted from both ends of its month: 31 January is also 31 - 31 - 1 = -1.
      // BYMONTH=2 with BYMONTHDAY=30 matches neither way in any year, so the walk runs to its end.
      if (!in(f.month_days, date.day) && !in(f.month_days, date.day - month_length - 1)) continue;
    }
    if (!f.year_days.empty()) {
      const std::int64_t jan1 = days_from_civil(date.year, 1, 1);
      const int year_length = static_cast<int>(days_from_civil(date.year + 1, 1, 1) - jan1);
      const int yday = static_cast<int>(d - jan1) + 1;
      // The same from both ends of the year: 1 January is -366 in a leap year and -365 in others.
      if (!in(f.year_days, yday) && !in(f.year_days, yday - year_length - 1)) continue;
    }
    return true;
  }
  return false;
}

}  // namespace mobrin
