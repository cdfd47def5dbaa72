/*
 * Turns a RepeatChoice into an RRULE value, an RRULE value back into a choice, and a choice into
 * English. Writing runs repeat_error first and then adds the parts in a fixed order, with
 * until_value putting the end date in the form the event's zone calls for. Reading splits the rule
 * into a map, takes out the parts it knows and gives up if any is left, so a rule is understood
 * whole or not at all. The start date is an input throughout, because a monthly or yearly choice
 * does not store the day it falls on.
 */
#include "store/repeat_rule.h"

#include <charconv>
#include <map>
#include <stdexcept>
#include <vector>

#include "base/ascii.h"
#include "ical/datetime.h"
#include "store/civil_time.h"
#include "store/zones.h"

namespace mobrin {
namespace {

// Indexed by weekday_of, Sunday at 0. DAY_NAMES and RepeatChoice::weekdays use the same order, so
// all three must change together.
constexpr std::array<std::string_view, 7> DAY_CODES = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
constexpr std::array<std::string_view, 7> DAY_NAMES = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> MONTH_NAMES = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
constexpr std::array<std::string_view, 5> ORDINALS = {"first", "second", "third", "fourth", "fifth"};
// A count or an interval larger than this is no choice a user makes, and
// keeps the numbers well within what every reader takes.
constexpr int MOST = 9999;

// The start's place among its weekday's dates in the month (1 to 5).
int nth_in_month(const Edate& d) { return (d.day - 1) / 7 + 1; }
// True when the same weekday a week later falls outside the month. With 30 days, the 24th
// qualifies (31 > 30) and the 23rd does not.
bool last_in_month(const Edate& d) { return d.day + 7 > ical::days_in_month(d.year, d.month); }

// The whole text must be the number, so "2X" and an empty string give nullopt. A leading minus is
// read, which BYSETPOS=-1 relies on, but a leading plus is not.
std::optional<int> whole_number(std::string_view s) {
  int n = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

// Matches bare upper-case codes only: "TU" gives 2, while "2TU" gives nullopt. read_repeat
// upper-cases its input before calling this.
std::optional<int> day_code(std::string_view s) {
  for (std::size_t i = 0; i < DAY_CODES.size(); ++i)
    if (s == DAY_CODES[i]) return static_cast<int>(i);
  return std::nullopt;
}

// "Monday, Tuesday and Thursday".
std::string joined(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// A timed event in a zone by name, whose UNTIL is written in UTC.
bool names_zone(const EventFields& f) { return !f.all_day && !f.zone.empty() && f.zone != "UTC"; }

std::string unknown_zone(const EventFields& f) {
  return "Repeat: the zone " + f.zone + " is not known, so no end date can be written";
}

// The UNTIL value naming the start of the date `last` of the event `f`.
std::string until_value(const Edate& last, const EventFields& f) {
  if (f.all_day) return ical::format_date(last.year, last.month, last.day);
  // The end date takes the start's time of day, so that the occurrence on that date still counts.
  // A 14:30 start adds 52200 seconds to the date's midnight.
  const CivilSeconds wall =
      day_number(last) * SECONDS_PER_DAY + f.start.hour * 3600 + f.start.minute * 60 + f.start.second;
  CivilSeconds written = wall;
  if (names_zone(f)) {
    const auto zone = zone_from_name(f.zone);
    if (!zone) throw std::invalid_argument(unknown_zone(f));
    written = zone->to_utc(wall);
  }
  const ical::DateTimeValue v = civil_value(written, true);
  std::string value = ical::format_datetime(v.year, v.month, v.day, v.hour, v.minute, v.second);
  // Any zone gets the Z, including "UTC", whose time needed no conversion. A floating event has no
  // zone and keeps its local time without one.
  if (!f.zone.empty()) value += 'Z';
  return value;
}

// The date an UNTIL value ends on, in the event's own zone.
std::optional<Edate> until_date(std::string_view value, const EventFields& f) {
  const auto v = ical::parse_date_or_datetime(value);
  if (!v) return std::nullopt;
  if (!v->has_time) return Edate(v->month, v->day, v->year);
  const bool utc = ical::is_utc(value);
  CivilSeconds wall = civil_seconds(*v);
  // A UTC moment can lie on another date locally. In a zone four hours behind, 20270317T013000Z is
  // 21:30 on March 16, so the repeat ends on the 16th.
  if (utc && !f.zone.empty() && f.zone != "UTC") {
    const auto zone = zone_from_name(f.zone);
    if (!zone) return std::nullopt;
    wall = zone->from_utc(wall);
  }
  return civil_from_days(day_of(wall));
}

}  // namespace

int weekday_of(const Edate& date) {
  // 1970-01-01 was a Thursday.
  const std::int64_t r = (day_number(date) + 4) % 7;
  // Day 0 needs index 4, hence the + 4 above. The % operator keeps the sign of a negative number,
  // so for dates before 1970 the result may need 7 added: day -5 gives -1, then 6, a Saturday.
  return static_cast<int>(r < 0 ? r + 7 : r);
}

RepeatChoice default_repeat(RepeatFrequency frequency, const Edate& start) {
  RepeatChoice c;
  c.frequency = frequency;
  // Ticked for every frequency, not just weekly. read_repeat does the same, so a default choice
  // and one read from a file can compare equal.
  c.weekdays[weekday_of(start)] = true;
  return c;
}

std::optional<std::string> repeat_error(const RepeatChoice& c, const EventFields& f) {
  if (c.every < 1 || c.every > MOST) return "Repeat: every must be a number from 1 to " + std::to_string(MOST);
  if (c.frequency == RepeatFrequency::Weekly) {
    bool any = false;
    for (bool d : c.weekdays) any = any || d;
    if (!any) return std::string("Repeat: tick at least one weekday");
    // read_repeat also refuses a weekly rule without the start's weekday, so what is written here
    // can be read back.
    if (!c.weekdays[weekday_of(f.start.date)])
      return "Repeat: the start's weekday (" + std::string(DAY_NAMES[weekday_of(f.start.date)]) +
             ") must be one of the ticked days";
  }
  if (c.ends == RepeatEnds::AfterCount && (c.count < 1 || c.count > MOST))
    return "Repeat: the number of times must be from 1 to " + std::to_string(MOST);
  if (c.ends == RepeatEnds::OnDate) {
    if (!ical::is_real_date(c.until.year, c.until.month, c.until.day))
      return std::string("Repeat: the end date is no real date");
    // An end on the start's own date is allowed and leaves that one occurrence.
    if (c.until < f.start.date) return std::string("Repeat: the end date is before the start");
    // Looked up here so that the user gets a message instead of an exception from until_value.
    // All-day, floating and UTC events need no lookup.
    if (names_zone(f) && !zone_from_name(f.zone)) return unknown_zone(f);
  }
  return std::nullopt;
}

std::string rrule_value(const RepeatChoice& c, const EventFields& f) {
  // The code below relies on this check: it is what guarantees that a weekly choice has a day to
  // put after BYDAY=.
  if (auto why = repeat_error(c, f)) throw std::invalid_argument(*why);
  static constexpr std::array<std::string_view, 4> FREQS = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
  // The enum value is the index, so FREQS must keep the order of RepeatFrequency, as must UNITS in
  // repeat_words.
  std::string rule = "FREQ=" + std::string(FREQS[static_cast<int>(c.frequency)]);
  // An interval of 1 is the RRULE default and is left out; read_repeat then keeps the choice's own
  // default of 1.
  if (c.every > 1) rule += ";INTERVAL=" + std::to_string(c.every);
  const Edate& start = f.start.date;
  switch (c.frequency) {
    case RepeatFrequency::Daily:
    case RepeatFrequency::Yearly:
      break;  // the start's time, and for yearly its date, say the rest
    case RepeatFrequency::Weekly: {
      std::string days;
      for (std::size_t i = 0; i < c.weekdays.size(); ++i)
        if (c.weekdays[i]) {
          if (!days.empty()) days += ',';
          days += DAY_CODES[i];
        }
      rule += ";BYDAY=" + days;
      break;
    }
    case RepeatFrequency::Monthly:
      // For a start on Tuesday the 26th the three forms are BYMONTHDAY=26, BYDAY=4TU and
      // BYDAY=-1TU.
      if (c.monthly == MonthlyOn::DayOfMonth) rule += ";BYMONTHDAY=" + std::to_string(start.day);
      else if (c.monthly == MonthlyOn::NthWeekday)
        rule += ";BYDAY=" + std::to_string(nth_in_month(start)) + std::string(DAY_CODES[weekday_of(start)]);
      else
        rule += ";BYDAY=-1" + std::string(DAY_CODES[weekday_of(start)]);
      break;
  }
  if (c.ends == RepeatEnds::AfterCount) rule += ";COUNT=" + std::to_string(c.count);
  if (c.ends == RepeatEnds::OnDate) rule += ";UNTIL=" + until_value(c.until, f);
  return rule;
}

std::optional<RepeatChoice> read_repeat(std::string_view rule, const EventFields& f) {
  std::map<std::string, std::string, std::less<>> parts;
  // One part is cut off per pass. A semicolon at the very end is harmless, but an empty part
  // between two semicolons has no equals sign and refuses the rule.
  while (!rule.empty()) {
    const std::size_t semi = rule.find(';');
    const std::string_view part = rule.substr(0, semi);
    rule = semi == std::string_view::npos ? std::string_view() : rule.substr(semi + 1);
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    // Names and values are both upper-cased, so "freq=weekly" reads too and the comparisons below
    // need only one case.
    std::string name = to_upper_ascii(std::string(part.substr(0, eq)));
    if (!parts.emplace(std::move(name), to_upper_ascii(std::string(part.substr(eq + 1)))).second)
      return std::nullopt;  // a part twice
  }
  // Removes the part it returns, so that whatever remains in the map afterwards is a part this
  // reader does not know.
  auto take = [&parts](std::string_view name) -> std::optional<std::string> {
    const auto it = parts.find(name);
    if (it == parts.end()) return std::nullopt;
    std::string v = it->second;
    parts.erase(it);
    return v;
  };
  const Edate& start = f.start.date;
  RepeatChoice c;
  const auto freq = take("FREQ");
  if (freq == "DAILY") c.frequency = RepeatFrequency::Daily;
  else if (freq == "WEEKLY") c.frequency = RepeatFrequency::Weekly;
  else if (freq == "MONTHLY") c.frequency = RepeatFrequency::Monthly;
  else if (freq == "YEARLY") c.frequency = RepeatFrequency::Yearly;
  else return std::nullopt;
  if (const auto interval = take("INTERVAL")) {
    const auto n = whole_number(*interval);
    if (!n || *n < 1 || *n > MOST) return std::nullopt;
    c.every = *n;
  }
  const auto count = take("COUNT"), until = take("UNTIL");
  if (count && until) return std::nullopt;
  if (count) {
    const auto n = whole_number(*count);
    if (!n || *n < 1 || *n > MOST) return std::nullopt;
    c.ends = RepeatEnds::AfterCount;
    c.count = *n;
  }
  if (until) {
    const auto last = until_date(*until, f);
    if (!last) return std::nullopt;
    c.ends = RepeatEnds::OnDate;
    c.until = *last;
  }
  // The default week start changes nothing.
  if (const auto wkst = take("WKST"); wkst && *wkst != "MO") return std::nullopt;
  // Taken for every frequency before the check for leftovers; each case below then refuses the
  // ones it has no use for.
  const auto byday = take("BYDAY"), bymonthday = take("BYMONTHDAY"), bymonth = take("BYMONTH"),
             bysetpos = take("BYSETPOS");
  if (!parts.empty()) return std::nullopt;  // BYHOUR, BYWEEKNO, RSCALE...
  switch (c.frequency) {
    case RepeatFrequency::Daily:
      if (byday || bymonthday || bymonth || bysetpos) return std::nullopt;
      break;
    case RepeatFrequency::Weekly: {
      if (bymonthday || bymonth || bysetpos) return std::nullopt;
      // A weekly rule without BYDAY repeats on the weekday of its start.
      if (!byday) {
        c.weekdays[weekday_of(start)] = true;
        break;
      }
      // "MO,TH" ticks Monday and then Thursday. A day named twice just sets the same flag again,
      // while an empty piece, as after a trailing comma, refuses the rule.
      std::string_view days = *byday;
      while (true) {
        const std::size_t comma = days.find(',');
        const auto d = day_code(days.substr(0, comma));
        if (!d) return std::nullopt;  // an ordinal, or no weekday
        c.weekdays[*d] = true;
        if (comma == std::string_view::npos) break;
        days.remove_prefix(comma + 1);
      }
      if (!c.weekdays[weekday_of(start)]) return std::nullopt;
      break;
    }
    case RepeatFrequency::Monthly: {
      if (bymonth) return std::nullopt;
      const std::string code(DAY_CODES[weekday_of(start)]);
      // A bare FREQ=MONTHLY also means the start's day. A list such as "1,15" is no whole number,
      // so it never equals start.day and is refused.
      if (!byday && !bysetpos) {
        if (bymonthday && whole_number(*bymonthday) != start.day) return std::nullopt;
        c.monthly = MonthlyOn::DayOfMonth;
      } else if (bymonthday) {
        return std::nullopt;
      } else if (bysetpos) {  // BYDAY=TU;BYSETPOS=2
        if (!byday || *byday != code) return std::nullopt;
        const auto pos = whole_number(*bysetpos);
        // An unreadable position equals neither number and is refused. -1 counts only if the start
        // really is the last such weekday of its month.
        if (pos == nth_in_month(start)) c.monthly = MonthlyOn::NthWeekday;
        else if (pos == -1 && last_in_month(start)) c.monthly = MonthlyOn::LastWeekday;
        else return std::nullopt;
      } else if (*byday == std::to_string(nth_in_month(start)) + code ||
                 *byday == std::string("+") + std::to_string(nth_in_month(start)) + code) {
        // When the start is both the fourth and the last Tuesday, "4TU" is read here and "-1TU"
        // below, so the rule keeps the meaning it was written with.
        c.monthly = MonthlyOn::NthWeekday;
      } else if (*byday == "-1" + code && last_in_month(start)) {
        c.monthly = MonthlyOn::LastWeekday;
      } else {
        return std::nullopt;
      }
      break;
    }
    case RepeatFrequency::Yearly:
      if (byday || bysetpos) return std::nullopt;
      // BYMONTH and BYMONTHDAY are accepted only when they repeat what the start already says,
      // since a yearly choice has no field for another date.
      if (bymonth && whole_number(*bymonth) != start.month) return std::nullopt;
      if (bymonthday && whole_number(*bymonthday) != start.day) return std::nullopt;
      break;
  }
  if (c.frequency != RepeatFrequency::Weekly) c.weekdays[weekday_of(start)] = true;
  return c;
}

std::string repeat_words(const RepeatChoice& c, const Edate& start) {
  static constexpr std::array<std::string_view, 4> UNITS = {"day", "week", "month", "year"};
  const std::string unit(UNITS[static_cast<int>(c.frequency)]);
  std::string text = "Every ";
  text += c.every == 1 ? unit : std::to_string(c.every) + " " + unit + "s";
  switch (c.frequency) {
    case RepeatFrequency::Daily:
      break;
    case RepeatFrequency::Weekly: {
      // The index runs from 1 to 7 and 7 wraps to 0, which puts Sunday last.
      std::vector<std::string_view> days;
      // Monday first, as a week is read aloud.
      for (int i = 1; i <= 7; ++i)
        if (c.weekdays[i % 7]) days.push_back(DAY_NAMES[i % 7]);
      text += " on " + joined(days);
      break;
    }
    case RepeatFrequency::Monthly:
      if (c.monthly == MonthlyOn::DayOfMonth) text += " on day " + std::to_string(start.day);
      else if (c.monthly == MonthlyOn::NthWeekday)
        text += " on the " + std::string(ORDINALS[nth_in_month(start) - 1]) + " " +
                std::string(DAY_NAMES[weekday_of(start)]);
      else
        text += " on the last " + std::string(DAY_NAMES[weekday_of(start)]);
      break;
    case RepeatFrequency::Yearly:
      text += " on " + std::string(MONTH_NAMES[start.month - 1]) + " " + std::to_string(start.day);
      break;
  }
  if (c.ends == RepeatEnds::OnDate)
    text += ", until " + std::to_string(c.until.month) + "/" + std::to_string(c.until.day) + "/" +
            std::to_string(c.until.year);
  if (c.ends == RepeatEnds::AfterCount) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about a short literal + a string.
    text += ", ";
    text += c.count == 1 ? std::string("once") : std::to_string(c.count) + " times";
  }
  return text;
}

// Words must match exactly in lower case, so "Daily" gives nullopt.
std::optional<RepeatFrequency> frequency_named(std::string_view word) {
  if (word == "daily") return RepeatFrequency::Daily;
  if (word == "weekly") return RepeatFrequency::Weekly;
  if (word == "monthly") return RepeatFrequency::Monthly;
  if (word == "yearly") return RepeatFrequency::Yearly;
  return std::nullopt;
}

}  // namespace mobrin
