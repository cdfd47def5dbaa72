#include "store/vtimezone_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string_view>
#include <variant>
#include <vector>

#include "base/ascii.h"
#include "ical/datetime.h"
#include "store/civil_time.h"

namespace mobrin {
namespace {

// 400 Gregorian years: 146097 days, a whole number of weeks, after which
// dates, weekdays and leap years come round exactly.
constexpr std::int64_t CYCLE_DAYS = 146097;
constexpr std::int64_t MAX_INTERVAL = 1000;
// Periods and days the check of one VTIMEZONE may look at: a rule takes up
// to about 150,000 (a DAILY or WEEKLY one), a yearly one a few hundred.
constexpr std::int64_t MAX_CHECK_WORK = 1'000'000;

enum class Freq { Daily, Weekly, Monthly, Yearly };

// A rule's periods in 400 years.
std::int64_t cycle_units(Freq f) {
  switch (f) {
    case Freq::Daily: return CYCLE_DAYS;
    case Freq::Weekly: return CYCLE_DAYS / 7;
    case Freq::Monthly: return 4800;
    case Freq::Yearly: return 400;
  }
  return 1;
}

struct WeekdayNum {
  int weekday = 0;  // 0 is Sunday
  int ordinal = 0;  // 0: every such weekday of the period
};

// An observance's RRULE as far as its dates go; the time of day is one
// value each, so it moves no onset to another date.
struct Rule {
  Freq freq = Freq::Yearly;
  std::int64_t interval = 1;
  std::int64_t count = 0;  // 0: none
  std::optional<ical::DateTimeValue> until;
  std::vector<int> months, monthdays;
  std::vector<WeekdayNum> days;
  int wkst = 1;
};

// 1970-01-01 was a Thursday.
int weekday_of(std::int64_t day) { return static_cast<int>(((day % 7) + 7 + 4) % 7); }

std::optional<int> weekday_code(std::string_view s) {
  static constexpr std::array<std::string_view, 7> codes = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  for (int i = 0; i < 7; ++i)
    if (s == codes[i]) return i;
  return std::nullopt;
}

// A whole number within [lo, hi], with a sign only when `sign`.
std::optional<std::int64_t> number(std::string_view t, std::int64_t lo, std::int64_t hi, bool sign = false) {
  bool negative = false;
  if (sign && !t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || t.size() > 9) return std::nullopt;
  std::int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t end = s.find(sep, at);
    parts.push_back(s.substr(at, end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

// A list of signed day numbers, none of them 0, each within +/-`most`.
bool day_numbers(std::string_view v, int most, std::vector<int>& out) {
  for (std::string_view item : split(v, ',')) {
    const auto n = number(item, -most, most, true);
    if (!n || *n == 0) return false;
    out.push_back(static_cast<int>(*n));
  }
  return true;
}

std::string quoted(std::string_view text) {
  constexpr std::size_t SHOWN = 60;
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "\"" + string.
  std::string out = "\"";
  out += text.substr(0, SHOWN);
  out += text.size() > SHOWN ? "...\"" : "\"";
  return out;
}

// The rule of an observance's RRULE value; nullopt with `why` set when it
// is not one a zone can use.
std::optional<Rule> read_rule(std::string_view value, std::string& why) {
  const std::string text = to_upper_ascii(value);
  const std::string shown = quoted(value);
  Rule r;
  bool has_freq = false;
  std::vector<std::string_view> seen;
  for (std::string_view part : split(text, ';')) {
    if (part.empty()) continue;
    const std::size_t eq = part.find('=');
    const std::string_view name = part.substr(0, eq), v = eq == std::string_view::npos ? "" : part.substr(eq + 1);
    if (eq == std::string_view::npos || v.empty() || std::find(seen.begin(), seen.end(), name) != seen.end()) {
      why = "a rule it cannot read: " + shown;
      return std::nullopt;
    }
    seen.push_back(name);
    bool ok = true;
    if (name == "FREQ") {
      has_freq = true;
      if (v == "SECONDLY" || v == "MINUTELY" || v == "HOURLY") {
        why = "a rule repeating more often than daily: " + shown;
        return std::nullopt;
      }
      if (v == "DAILY") r.freq = Freq::Daily;
      else if (v == "WEEKLY") r.freq = Freq::Weekly;
      else if (v == "MONTHLY") r.freq = Freq::Monthly;
      else if (v == "YEARLY") r.freq = Freq::Yearly;
      else ok = false;
    } else if (name == "INTERVAL") {
      const auto n = number(v, 1, 1'000'000'000);
      if (n && *n > MAX_INTERVAL) {
        why = "a rule with an INTERVAL over " + std::to_string(MAX_INTERVAL) + ": " + shown;
        return std::nullopt;
      }
      ok = n.has_value();
      if (n) r.interval = *n;
    } else if (name == "COUNT") {
      const auto n = number(v, 1, 1'000'000'000);
      if (n && *n > MAX_ZONE_CHANGES) {
        why = "a rule with a COUNT over " + std::to_string(MAX_ZONE_CHANGES) + ": " + shown;
        return std::nullopt;
      }
      ok = n.has_value();
      if (n) r.count = *n;
    } else if (name == "UNTIL") {
      r.until = ical::parse_date_or_datetime(v);
      ok = r.until.has_value();
    } else if (name == "BYSECOND" || name == "BYMINUTE" || name == "BYHOUR") {
      // One change a day at most: a list of times is no zone's rule.
      ok = number(v, 0, name == "BYSECOND" ? 60 : name == "BYMINUTE" ? 59 : 23).has_value();
    } else if (name == "BYMONTH") {
      for (std::string_view item : split(v, ','))
        if (auto m = number(item, 1, 12)) r.months.push_back(static_cast<int>(*m));
        else ok = false;
    } else if (name == "BYMONTHDAY") {
      ok = day_numbers(v, 31, r.monthdays);
    } else if (name == "BYDAY") {
      for (std::string_view item : split(v, ',')) {
        const auto day = item.size() >= 2 ? weekday_code(item.substr(item.size() - 2)) : std::nullopt;
        const std::string_view ord = item.substr(0, item.size() - 2);
        const auto n = ord.empty() ? std::optional<std::int64_t>(0) : number(ord, -53, 53, true);
        if (!day || !n || (!ord.empty() && *n == 0)) {
          ok = false;
          break;
        }
        r.days.push_back({*day, static_cast<int>(*n)});
      }
    } else if (name == "WKST") {
      const auto day = weekday_code(v);
      ok = day.has_value();
      if (day) r.wkst = *day;
    } else {
      // BYYEARDAY, BYWEEKNO, BYSETPOS, RSCALE, SKIP, X- parts: no zone's
      // rules need them, and what they allow is not checked here.
      why = "a rule part no time zone needs (" + std::string(name) + "): " + shown;
      return std::nullopt;
    }
    if (!ok) {
      why = "a rule it cannot read: " + shown;
      return std::nullopt;
    }
  }
  if (!has_freq || (r.count && r.until)) {
    why = "a rule it cannot read: " + shown;
    return std::nullopt;
  }
  // Days of a year are named within their month: libical steps a year of
  // days named across the year (the 20th Monday, every 13th) at a thousand
  // times the work, and no zone changes so.
  if (r.freq == Freq::Yearly && r.months.empty() && (!r.days.empty() || !r.monthdays.empty())) {
    why = "a yearly rule naming days without their month: " + shown;
    return std::nullopt;
  }
  const bool ordinals = std::any_of(r.days.begin(), r.days.end(), [](const WeekdayNum& d) { return d.ordinal; });
  if ((ordinals && (r.freq == Freq::Daily || r.freq == Freq::Weekly)) ||
      (!r.monthdays.empty() && r.freq == Freq::Weekly) ||
      std::any_of(r.days.begin(), r.days.end(), [](const WeekdayNum& d) { return std::abs(d.ordinal) > 5; })) {
    why = "a rule it cannot read: " + shown;
    return std::nullopt;
  }
  return r;
}

// The dates a rule gives over one whole repeat of its periods and of the
// calendar: from the period of its start, lcm(interval, 400 years).
struct Repeat {
  std::int64_t periods = 0;    // periods stepped
  std::int64_t days = 0;       // days they span
  std::int64_t dates = 0;      // dates given
  std::int64_t longest_gap = 0;  // days between two dates, the last and next first included
  std::int64_t looked_at = 0;    // periods and days the check looked at
};

// Which dates of a period a rule gives, RFC 5545 3.3.10: BYMONTH,
// BYMONTHDAY and BYDAY limit or expand as the frequency asks, and what
// they leave open is taken from the start.
class DateFilter {
 public:
  DateFilter(const Rule& r, const ical::DateTimeValue& start, int start_weekday) {
    const bool day_parts = !r.monthdays.empty() || !r.days.empty();
    months_.fill(r.months.empty());
    for (int m : r.months) months_[m] = true;
    if (r.freq == Freq::Yearly && r.months.empty() && !day_parts) {
      months_.fill(false);
      months_[start.month] = true;
    }
    monthdays_ = r.monthdays;
    if ((r.freq == Freq::Yearly || r.freq == Freq::Monthly) && !day_parts) monthdays_ = {start.day};
    days_ = r.days;
    if (r.freq == Freq::Weekly && days_.empty()) days_ = {{start_weekday, 0}};
  }

  bool month(int m) const { return months_[m]; }

  // The day `md`, a weekday `wd`, of month `m` of `mlen` days. An ordinal
  // weekday counts within the month: a yearly rule names days only with
  // their month.
  bool gives(int m, int md, int mlen, int wd) const {
    if (!months_[m]) return false;
    if (!monthdays_.empty() && std::none_of(monthdays_.begin(), monthdays_.end(), [&](int v) {
          return v > 0 ? v == md : mlen + 1 + v == md;
        }))
      return false;
    if (days_.empty()) return true;
    return std::any_of(days_.begin(), days_.end(), [&](const WeekdayNum& d) {
      if (d.weekday != wd) return false;
      return d.ordinal == 0 || d.ordinal == (md - 1) / 7 + 1 || d.ordinal == -((mlen - md) / 7 + 1);
    });
  }

 private:
  std::array<bool, 13> months_{};
  std::vector<int> monthdays_;
  std::vector<WeekdayNum> days_;
};

Repeat repeat_of(const Rule& r, const ical::DateTimeValue& start) {
  const std::int64_t start_day = days_from_civil(start.year, start.month, start.day);
  const DateFilter filter(r, start, weekday_of(start_day));
  const std::int64_t units = cycle_units(r.freq);
  Repeat rep;
  rep.periods = units / std::gcd(units, r.interval);
  rep.days = rep.periods * r.interval / units * CYCLE_DAYS;
  std::int64_t first = 0, last = 0;
  auto give = [&](std::int64_t day) {
    if (rep.dates++ == 0) first = day;
    else rep.longest_gap = std::max(rep.longest_gap, day - last);
    last = day;
  };
  // Every day of a month that passes the filter. They depend on the
  // month, its length and the weekday it starts on alone: each such kind
  // of month is read once.
  std::array<std::optional<std::vector<int>>, 12 * 4 * 7> kinds;
  auto month_days = [&](int y, int m) {
    if (!filter.month(m)) return;
    const std::int64_t month_first = days_from_civil(y, m, 1);
    const int mlen = ical::days_in_month(y, m), first_weekday = weekday_of(month_first);
    auto& days = kinds[((m - 1) * 4 + (mlen - 28)) * 7 + first_weekday];
    if (!days) {
      rep.looked_at += mlen;
      days.emplace();
      for (int md = 1; md <= mlen; ++md)
        if (filter.gives(m, md, mlen, (first_weekday + md - 1) % 7)) days->push_back(md);
    }
    for (int md : *days) give(month_first + md - 1);
  };
  // One day found by number.
  auto one_day = [&](std::int64_t day) {
    ++rep.looked_at;
    const Edate d = civil_from_days(day);
    if (filter.gives(d.month, d.day, ical::days_in_month(d.year, d.month), weekday_of(day))) give(day);
  };
  rep.looked_at += rep.periods;
  for (std::int64_t k = 0; k < rep.periods; ++k) {
    const std::int64_t step = k * r.interval;
    switch (r.freq) {
      case Freq::Yearly:
        for (int m = 1; m <= 12; ++m) month_days(static_cast<int>(start.year + step), m);
        break;
      case Freq::Monthly: {
        const std::int64_t index = start.year * 12LL + (start.month - 1) + step;
        month_days(static_cast<int>(index / 12), static_cast<int>(index % 12) + 1);
        break;
      }
      case Freq::Weekly: {
        const std::int64_t week = start_day - (weekday_of(start_day) - r.wkst + 7) % 7 + 7 * step;
        for (int i = 0; i < 7; ++i) one_day(week + i);
        break;
      }
      case Freq::Daily:
        one_day(start_day + step);
        break;
    }
  }
  if (rep.dates) rep.longest_gap = std::max(rep.longest_gap, first + rep.days - last);
  return rep;
}

bool offset_in_range(std::string_view v) {
  if ((v.size() != 5 && v.size() != 7) || (v[0] != '+' && v[0] != '-')) return false;
  for (char c : v.substr(1))
    if (c < '0' || c > '9') return false;
  auto two = [&v](std::size_t at) { return (v[at] - '0') * 10 + (v[at + 1] - '0'); };
  return two(1) <= 23 && two(3) <= 59 && (v.size() == 5 || two(5) <= 59);
}

std::int64_t day_of_value(const ical::DateTimeValue& v) { return days_from_civil(v.year, v.month, v.day); }

}  // namespace

VtimezoneCheck check_vtimezone(const ical::Component& vtimezone) {
  VtimezoneCheck result;
  const std::int64_t horizon = days_from_civil(LIBICAL_LAST_ZONE_YEAR + 1, 1, 1) - 1;
  std::int64_t steps = 0, looked_at = 0;
  // For the 400-year repeat: the last onset that no endless rule gives,
  // and the longest gap between two onsets of an endless rule.
  std::int64_t fixed_last = days_from_civil(1, 1, 1), longest_gap = 0;
  bool repeats = true;
  auto refuse = [&result](std::string why) {
    result.refused = std::move(why);
    result.repeats_from_day.reset();
    return result;
  };
  for (const ical::Component::Item& item : vtimezone.items()) {
    const auto* child = std::get_if<ical::ComponentPtr>(&item);
    if (!child || ((*child)->name() != "STANDARD" && (*child)->name() != "DAYLIGHT")) continue;
    const ical::Component* obs = child->get();
    for (const char* name : {"TZOFFSETTO", "TZOFFSETFROM"})
      for (const ical::Property* p : obs->find_all(name))
        if (!offset_in_range(p->value()))
          return refuse("an offset beyond +/-23:59:59 or not written +hhmm[ss]: " + std::string(name) + " " +
                        quoted(p->value()));
    // libical passes over an observance without a start; of several it
    // would take the last.
    const auto starts = obs->find_all("DTSTART");
    if (starts.empty()) continue;
    const auto start = starts.size() == 1 ? ical::parse_date_or_datetime(starts[0]->value()) : std::nullopt;
    if (!start) return refuse("an observance without one readable DTSTART");
    const std::int64_t start_day = day_of_value(*start);
    fixed_last = std::max(fixed_last, start_day);
    if (++result.changes > MAX_ZONE_CHANGES)
      return refuse("more than " + std::to_string(MAX_ZONE_CHANGES) + " changes of offset");
    for (const ical::Property* rdate : obs->find_all("RDATE"))
      for (std::string_view item : split(rdate->value(), ',')) {
        if (++result.changes > MAX_ZONE_CHANGES)
          return refuse("more than " + std::to_string(MAX_ZONE_CHANGES) + " changes of offset");
        if (auto d = ical::parse_date_or_datetime(item.substr(0, item.find('/'))))
          fixed_last = std::max(fixed_last, day_of_value(*d));
        else
          repeats = false;  // an onset that cannot be placed
      }
    for (const ical::Property* p : obs->find_all("RRULE")) {
      std::string why;
      const auto rule = read_rule(p->value(), why);
      if (!rule) return refuse(why);
      const Repeat rep = repeat_of(*rule, *start);
      looked_at += rep.looked_at;
      if (looked_at > MAX_CHECK_WORK) return refuse("more rules than can be checked");
      if (rep.dates == 0) return refuse("a rule that can never fall on a date: " + quoted(p->value()));
      // Its onsets from DTSTART on, up to its end or libical's last year.
      const std::int64_t end = rule->until ? std::min(horizon, day_of_value(*rule->until)) : horizon;
      const double span = end >= start_day ? static_cast<double>(end - start_day + 1) : 0.0;
      double changes = std::ceil(span * rep.dates / rep.days), stepped = std::ceil(span * rep.periods / rep.days);
      if (rule->count) {
        changes = std::min(changes, static_cast<double>(rule->count));
        stepped = std::min(stepped, (std::ceil(static_cast<double>(rule->count) / rep.dates) + 1) * rep.periods);
      }
      result.changes += static_cast<std::int64_t>(changes);
      steps += static_cast<std::int64_t>(stepped);
      if (result.changes > MAX_ZONE_CHANGES || steps > MAX_ZONE_RULE_STEPS)
        return refuse("rules that change the offset too often, " + quoted(p->value()) + " among them");
      if (rule->count) {
        // Its first onset is within one longest gap of its start, and each
        // next one within another.
        fixed_last = std::max(fixed_last, start_day + rule->count * rep.longest_gap);
      } else if (rule->until) {
        fixed_last = std::max(fixed_last, day_of_value(*rule->until));
      } else {
        if (rep.days != CYCLE_DAYS) repeats = false;  // its step does not divide 400 years
        longest_gap = std::max(longest_gap, rep.longest_gap);
      }
    }
  }
  if (result.changes > MAX_ZONE_CHANGES)
    return refuse("more than " + std::to_string(MAX_ZONE_CHANGES) + " changes of offset");
  // Two days spare: an onset written in UTC or in the offset before it.
  if (repeats) result.repeats_from_day = fixed_last + longest_gap + 2;
  return result;
}

}  // namespace mobrin
