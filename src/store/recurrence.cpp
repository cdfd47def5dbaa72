#include "store/recurrence.h"

#include <libical/ical.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "store/libical_time.h"
#include "store/zones.h"

namespace mobrin {

struct RecurrenceRule::Rule {
  icalrecurrencetype value;
  std::string text;  // the parts libical read
};

namespace {

CivilSeconds seconds_of(const icaltimetype& t) {
  ical::DateTimeValue v;
  v.year = t.year;
  v.month = t.month;
  v.day = t.day;
  v.has_time = !t.is_date;
  v.hour = t.hour;
  v.minute = t.minute;
  v.second = t.second;
  return civil_seconds(v);
}

struct IteratorFree {
  void operator()(icalrecur_iterator* it) const { icalrecur_iterator_free(it); }
};

// Safety bound for rules libical cannot step past (e.g. one that never
// matches a day): no real event repeats this often within one query.
constexpr long MAX_STEPS = 2'000'000;

}  // namespace

namespace {

// The rule's NAME=VALUE parts; stray text between them (as in
// "RRULE:X;FREQ=WEEKLY", written by some programs) is left out, as other
// readers do, instead of losing the whole rule.
std::string rule_parts(std::string_view value) {
  std::string text;
  while (!value.empty()) {
    const std::size_t semi = value.find(';');
    const std::string_view part = value.substr(0, semi);
    if (part.find('=') != std::string_view::npos && part.find(':') == std::string_view::npos) {
      if (!text.empty()) text += ';';
      text += part;
    }
    if (semi == std::string_view::npos) break;
    value.remove_prefix(semi + 1);
  }
  return text;
}

}  // namespace

RecurrenceRule::RecurrenceRule(std::string_view value) {
  const std::string text = rule_parts(value);
  icalrecurrencetype r = icalrecurrencetype_from_string(text.c_str());
  icalerror_clear_errno();
  if (r.freq == ICAL_NO_RECURRENCE) return;
  rule_ = std::make_unique<Rule>(Rule{r, text});
}

RecurrenceRule::~RecurrenceRule() = default;
RecurrenceRule::RecurrenceRule(const RecurrenceRule& other)
    : rule_(other.rule_ ? std::make_unique<Rule>(*other.rule_) : nullptr) {}
RecurrenceRule& RecurrenceRule::operator=(const RecurrenceRule& other) {
  if (this != &other) rule_ = other.rule_ ? std::make_unique<Rule>(*other.rule_) : nullptr;
  return *this;
}
RecurrenceRule::RecurrenceRule(RecurrenceRule&&) noexcept = default;
RecurrenceRule& RecurrenceRule::operator=(RecurrenceRule&&) noexcept = default;

bool RecurrenceRule::has_count() const { return rule_ && rule_->value.count != 0; }
bool RecurrenceRule::has_end() const {
  return rule_ && (rule_->value.count != 0 || !icaltime_is_null_time(rule_->value.until));
}

namespace {
bool none(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }
}  // namespace

std::optional<CivilSeconds> RecurrenceRule::latest_start(CivilSeconds dtstart) const {
  if (!rule_) return std::nullopt;
  const icalrecurrencetype& r = rule_->value;
  if (!icaltime_is_null_time(r.until)) {
    // A UTC UNTIL read as a wall time may be up to a day off.
    return seconds_of(r.until) + (r.until.is_date ? 1 : 0) * SECONDS_PER_DAY + SECONDS_PER_DAY;
  }
  if (r.count <= 0) return std::nullopt;
  // Parts that can leave a period without a start rule the bound out.
  if (!none(r.by_month) || !none(r.by_month_day) || !none(r.by_year_day) || !none(r.by_week_no) ||
      !none(r.by_set_pos))
    return std::nullopt;
  const std::int64_t periods = (static_cast<std::int64_t>(r.count) + 1) * std::max<short>(r.interval, 1);
  switch (r.freq) {
    case ICAL_DAILY_RECURRENCE:  // a BYDAY leaves at least one day a week
      return dtstart + periods * (none(r.by_day) ? 1 : 7) * SECONDS_PER_DAY;
    case ICAL_WEEKLY_RECURRENCE:  // every week holds each weekday
      return dtstart + periods * 7 * SECONDS_PER_DAY;
    case ICAL_MONTHLY_RECURRENCE:  // no BYDAY: a day of the month exists in 7 months of 12
      if (!none(r.by_day)) return std::nullopt;
      return dtstart + periods * 2 * 31 * SECONDS_PER_DAY;
    case ICAL_YEARLY_RECURRENCE:  // no BYDAY: even 29 February comes within 8 years
      if (!none(r.by_day)) return std::nullopt;
      return dtstart + periods * 8 * 366 * SECONDS_PER_DAY;
    default:
      return std::nullopt;
  }
}

void RecurrenceRule::expand(CivilSeconds dtstart, bool is_date, const Zone* zone, CivilSeconds from,
                            CivilSeconds to, const std::function<void(CivilSeconds)>& emit) const {
  if (!rule_) return;
  icalrecurrencetype r = rule_->value;
  // UNTIL is compared with the starts as wall times of the event's zone,
  // in the start's value type.
  if (!icaltime_is_null_time(r.until)) {
    CivilSeconds until = seconds_of(r.until);
    if (icaltime_is_utc(r.until) && zone && !is_date) until = zone->from_utc(until);
    if (icaltime_is_utc(r.until) && zone && is_date && !r.until.is_date)
      until = zone->from_utc(until);
    if (!is_date && r.until.is_date) until += SECONDS_PER_DAY - 1;
    r.until = libical_time(is_date ? day_of(until) * SECONDS_PER_DAY : until, is_date);
  }
  std::unique_ptr<icalrecur_iterator, IteratorFree> it(icalrecur_iterator_new(r, libical_time(dtstart, is_date)));
  if (!it) {
    icalerror_clear_errno();
    return;
  }
  // Jump close to the range instead of stepping from a start years back;
  // a rule with COUNT must be counted from its start.
  const CivilSeconds jump = from - 7 * SECONDS_PER_DAY;
  if (r.count == 0 && jump > dtstart)
    icalrecur_iterator_set_start(it.get(), libical_time(is_date ? day_of(jump) * SECONDS_PER_DAY : jump, is_date));
  for (long step = 0; step < MAX_STEPS; ++step) {
    const icaltimetype t = icalrecur_iterator_next(it.get());
    if (icaltime_is_null_time(t)) break;
    const CivilSeconds s = seconds_of(t);
    if (s > to) break;
    if (s >= from) emit(s);
  }
  icalerror_clear_errno();
}

namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

}  // namespace

std::optional<RecurrenceRule::Shape> RecurrenceRule::shape(CivilSeconds dtstart) const {
  if (!rule_) return std::nullopt;
  const icalrecurrencetype& r = rule_->value;
  if (!icaltime_is_null_time(r.until) || r.rscale != nullptr) return std::nullopt;
  if (!none(r.by_hour) || !none(r.by_minute) || !none(r.by_second)) return std::nullopt;
  const bool by_day = !none(r.by_day), by_month_day = !none(r.by_month_day);
  const bool by_year_day = !none(r.by_year_day), by_week_no = !none(r.by_week_no);
  const std::int64_t interval = std::max<short>(r.interval, 1);
  const std::int64_t day = day_of(dtstart);
  const Edate date = civil_from_days(day);
  const std::int64_t weekday = floor_mod(day + 4, 7);  // 0 is Sunday
  Shape s;
  for (std::string_view rest = rule_->text; !rest.empty();) {
    const std::size_t semi = rest.find(';');
    const std::string_view part = rest.substr(0, semi);
    if (!iequals(part.substr(0, 6), "COUNT=")) {  // libical reads names in any case
      if (!s.endless.empty()) s.endless += ';';
      s.endless += part;
    }
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
  }
  s.count = r.count;
  s.key = s.endless;
  auto field = [&s](char name, std::int64_t value) {
    s.key += ';';
    s.key += name;
    s.key += std::to_string(value);
  };
  // What RFC 5545 takes from the start where the rule names nothing, and
  // which of every INTERVAL periods the start's is. Parts RFC 5545 does not
  // allow at a frequency are not shared, whatever libical makes of them.
  std::int64_t next_period = 0;  // the first day after the start's period
  switch (r.freq) {
    case ICAL_DAILY_RECURRENCE:
      if (by_year_day || by_week_no) return std::nullopt;
      next_period = day + 1;
      field('i', floor_mod(day, interval));
      break;
    case ICAL_WEEKLY_RECURRENCE: {
      if (by_month_day || by_year_day || by_week_no) return std::nullopt;
      if (!by_day) field('w', weekday);
      const std::int64_t week_start = r.week_start == ICAL_NO_WEEKDAY ? 1 : r.week_start - 1;
      const std::int64_t first_day = day - floor_mod(weekday - week_start, 7);
      field('i', floor_mod(floor_div(first_day, 7), interval));
      next_period = first_day + 7;
      break;
    }
    case ICAL_MONTHLY_RECURRENCE:
      if (by_year_day || by_week_no) return std::nullopt;
      if (!by_day && !by_month_day) field('d', date.day);
      field('i', floor_mod(static_cast<std::int64_t>(date.year) * 12 + date.month - 1, interval));
      next_period = date.month == 12 ? days_from_civil(date.year + 1, 1, 1)
                                     : days_from_civil(date.year, date.month + 1, 1);
      break;
    case ICAL_YEARLY_RECURRENCE:
      if (none(r.by_month)) field('m', date.month);
      if (!by_day && !by_month_day && !by_year_day && !by_week_no) field('d', date.day);
      if (!by_day) field('w', weekday);
      field('i', floor_mod(date.year, interval));
      // A year of numbered weeks reaches a few days into the next.
      next_period = days_from_civil(date.year + 1, 1, 1) + 7;
      break;
    default:
      return std::nullopt;
  }
  // Past the start's own period, and whatever libical does in it, every
  // period is one of every INTERVAL, stepped alike.
  s.settled = next_period * SECONDS_PER_DAY;

  // Within that period the days depend on where the start lies in it. A
  // week holds each weekday once, so a weekly rule needs only the start's
  // weekday, unless it picks months or the week reaches into another year;
  // a month's days follow from its length and, for weekdays, the start's
  // weekday; anything else is taken by the start's whole place in its year.
  const bool by_month = !none(r.by_month);
  const bool near_new_year = (date.month == 12 && date.day >= 24) || (date.month == 1 && date.day <= 7);
  const int month_days = static_cast<int>(
      (date.month == 12 ? days_from_civil(date.year + 1, 1, 1) : days_from_civil(date.year, date.month + 1, 1)) -
      days_from_civil(date.year, date.month, 1));
  s.own_key = rule_->text;
  auto own = [&s](char name, std::int64_t value) {
    s.own_key += '|';
    s.own_key += name;
    s.own_key += std::to_string(value);
  };
  if (r.freq == ICAL_WEEKLY_RECURRENCE && !by_month && !near_new_year) {
    own('w', weekday);
  } else if (r.freq == ICAL_MONTHLY_RECURRENCE && !by_month && date.month != 12) {
    own('d', date.day);
    own('n', month_days);
    if (by_day) own('w', weekday);
  } else {
    const bool leap = days_from_civil(date.year, 3, 1) - days_from_civil(date.year, 2, 1) == 29;
    own('m', date.month);
    own('d', date.day);
    own('w', weekday);
    own('l', leap);
  }
  return s;
}

void SharedRuleDates::expand(const RecurrenceRule& rule, CivilSeconds dtstart, bool is_date, const Zone* zone,
                             CivilSeconds from, CivilSeconds to, const std::function<void(CivilSeconds)>& emit) {
  const auto shape = rule.shape(dtstart);
  if (!shape || to < shape->settled) {
    rule.expand(dtstart, is_date, zone, from, to, emit);
    return;
  }
  Days& kept = kept_[shape->key];
  if (!kept.endless) kept.endless.emplace(shape->endless);
  if (!kept.endless->valid() || kept.endless->has_count()) {  // not read as the shape was
    rule.expand(dtstart, is_date, zone, from, to, emit);
    return;
  }
  // The rule's own steps up to where the shape holds; with a COUNT all of
  // them, to know how many dates are left after.
  const CivilSeconds shown_from = from;
  long left = -1;  // dates a COUNT leaves; -1 without one
  if (shape->count > 0) {
    const std::vector<CivilSeconds> own = own_period(rule, *shape, dtstart, is_date, zone);
    for (CivilSeconds w : own)
      if (w >= shown_from && w <= to) emit(w);
    left = shape->count - static_cast<long>(own.size());
    if (left <= 0) return;
    from = shape->settled;
  } else if (from < shape->settled) {
    for (CivilSeconds w : own_period(rule, *shape, dtstart, is_date, zone))
      if (w >= from) emit(w);
    from = shape->settled;
  }
  const std::int64_t start = day_of(dtstart);
  const CivilSeconds time_of_day = dtstart - start * SECONDS_PER_DAY;
  // The days whose time of day falls within [from, to].
  const std::int64_t first = day_of(from - time_of_day + SECONDS_PER_DAY - 1), last = day_of(to - time_of_day);
  if (!kept.filled || first < kept.first || last > kept.last) {
    // As with one event's starts: a range near the kept one is stepped
    // together with it and half a year more, a range far from it alone.
    constexpr std::int64_t NEAR = 183;
    std::int64_t new_first = first, new_last = last;
    if (kept.filled && first <= kept.last + NEAR && last >= kept.first - NEAR) {
      new_first = std::min(first, kept.first) - NEAR;
      new_last = std::max(last, kept.last) + NEAR;
    }
    const std::int64_t from_start = kept.filled ? std::min(kept.start, start) : start;
    new_first = std::max(new_first, day_of(rule.shape(from_start * SECONDS_PER_DAY)->settled));
    kept.filled = true;
    kept.start = from_start;
    kept.first = new_first;
    kept.last = new_last;
    kept.days.clear();
    kept.endless->expand(from_start * SECONDS_PER_DAY, true, nullptr, new_first * SECONDS_PER_DAY,
                         new_last * SECONDS_PER_DAY, [&kept](CivilSeconds w) { kept.days.push_back(day_of(w)); });
  }
  for (auto it = std::lower_bound(kept.days.begin(), kept.days.end(), first); it != kept.days.end() && *it <= last;
       ++it) {
    const CivilSeconds w = *it * SECONDS_PER_DAY + time_of_day;
    if (w < from) continue;
    if (w > to || left == 0) break;
    if (left > 0) --left;
    if (w >= shown_from) emit(w);
  }
}

std::vector<CivilSeconds> SharedRuleDates::own_period(const RecurrenceRule& rule, const RecurrenceRule::Shape& shape,
                                                      CivilSeconds dtstart, bool is_date, const Zone* zone) {
  std::vector<CivilSeconds> walls;
  const std::int64_t day = day_of(dtstart);
  const CivilSeconds time_of_day = dtstart - day * SECONDS_PER_DAY;
  const auto inserted = own_.try_emplace(shape.own_key);
  const auto kept = inserted.first;  // named apart: a lambda below uses it
  if (inserted.second) {
    rule.expand(dtstart, is_date, zone, dtstart, shape.settled - 1, [&](CivilSeconds w) {
      walls.push_back(w);
      kept->second.after.push_back(day_of(w) - day);
      if (w - day_of(w) * SECONDS_PER_DAY != time_of_day) kept->second.by_day = false;
    });
    return walls;
  }
  if (!kept->second.by_day) {  // not days at the start's time: stepped each time
    rule.expand(dtstart, is_date, zone, dtstart, shape.settled - 1, [&walls](CivilSeconds w) { walls.push_back(w); });
    return walls;
  }
  walls.reserve(kept->second.after.size());
  for (std::int64_t after : kept->second.after) walls.push_back((day + after) * SECONDS_PER_DAY + time_of_day);
  return walls;
}

}  // namespace mobrin
