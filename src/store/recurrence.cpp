#include "store/recurrence.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "store/libical_dates.h"
#include "store/libical_time.h"
#include "store/rule_form.h"
#include "store/subdaily_dates.h"
#include "store/zones.h"

namespace mobrin {

struct RecurrenceRule::Rule {
  icalrecurrencetype value;
  std::string text;  // the parts libical read
  RuleForm form;

  Rule(const icalrecurrencetype& v, std::string t, RuleForm f) : value(v), text(std::move(t)), form(std::move(f)) {}
  // Shared, never copied. libical's parse leaves an RSCALE's name in memory
  // of its own, which the rule owns.
  Rule(const Rule&) = delete;
  Rule& operator=(const Rule&) = delete;
  ~Rule() { std::free(value.rscale); }
};

namespace {



}  // namespace

namespace {

bool count_cannot_end_by(const RuleForm& f, long count, CivilSeconds dtstart, CivilSeconds to);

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
  const std::optional<RuleForm> form = rule_form(r);
  if (!form) {
    problem_ = Problem::NotRead;
  } else if (auto why = unusable_rule_reason(text, *form)) {
    problem_ = Problem::NotRead;
    reason_ = *why;
  } else if (!some_day_matches(*form)) {
    problem_ = Problem::NoDate;
  } else {
    rule_ = std::make_shared<const Rule>(r, text, *form);  // owns r's RSCALE name from here
    return;
  }
  std::free(r.rscale);
}

std::optional<std::string> RecurrenceRule::problem_text(std::string_view written) const {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "\"" + string.
  std::string quoted = "\"";
  quoted += written.substr(0, 80);
  quoted += written.size() > 80 ? "...\"" : "\"";
  switch (problem_) {
    case Problem::NotRead:
      return "repeat rule " + quoted + " cannot be read" + (reason_.empty() ? "" : " (" + reason_ + ")") +
             "; shown once, at its start";
    case Problem::NoDate:
      return "repeat rule " + quoted + " can never give a date; shown once, at its start";
    case Problem::None:
      break;
  }
  return std::nullopt;
}

RecurrenceRule::~RecurrenceRule() = default;
RecurrenceRule::RecurrenceRule(const RecurrenceRule&) = default;
RecurrenceRule& RecurrenceRule::operator=(const RecurrenceRule&) = default;
RecurrenceRule::RecurrenceRule(RecurrenceRule&&) noexcept = default;
RecurrenceRule& RecurrenceRule::operator=(RecurrenceRule&&) noexcept = default;

bool RecurrenceRule::has_count() const { return rule_ && rule_->value.count != 0; }
bool RecurrenceRule::can_give_dates(CivilSeconds dtstart) const {
  if (!rule_) return false;
  return !rule_->form.sub_daily() || SubdailyDates(rule_->form, dtstart).times_can_align();
}

bool RecurrenceRule::count_binds(CivilSeconds dtstart, CivilSeconds to) const {
  return rule_ && rule_->value.count > 0 && !count_cannot_end_by(rule_->form, rule_->value.count, dtstart, to);
}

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
    return civil_seconds_of(r.until) + (r.until.is_date ? 1 : 0) * SECONDS_PER_DAY + SECONDS_PER_DAY;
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

namespace {

// What one question may cost one rule: steps of libical's iterator (each
// some microseconds for the rules that need the most), or units of our own
// day-by-day stepping of rules finer than a day (each a test of a day or a
// time: tens of nanoseconds). A rule that needs more is stopped there and
// said to be so; no real event needs nearly as many for a question.
constexpr long LIBICAL_STEP_BUDGET = 100'000;
constexpr long OWN_WORK_BUDGET = 1'000'000;
constexpr long OWN_WORK_PER_STEP = 10;

// What the innermost QuestionBudget of this thread has left; null outside one.
thread_local long* question_steps = nullptr;

// The dates one rule may give one question: more than a window can show
// or a person read, however long the range.
long dates_budget(CivilSeconds from, CivilSeconds to) {
  const std::int64_t days = std::max<std::int64_t>(0, day_of(to) - day_of(from) + 1);
  return static_cast<long>(std::min<std::int64_t>(2000 + 200 * days, 50'000'000));
}

std::int64_t floor_mod_days(std::int64_t a, std::int64_t b) { return ((a % b) + b) % b; }

// True when the rule cannot give `count` dates from `dtstart` up to `to`:
// then its COUNT cannot end it before `to`, and it is stepped as if it had
// none (from near the range, not from its start).
bool count_cannot_end_by(const RuleForm& f, long count, CivilSeconds dtstart, CivilSeconds to) {
  if (to < dtstart) return true;
  static constexpr CivilSeconds shortest[] = {1, 60, 3600, SECONDS_PER_DAY, 7 * SECONDS_PER_DAY,
                                              28 * SECONDS_PER_DAY, 365 * SECONDS_PER_DAY};
  const double period = static_cast<double>(shortest[static_cast<int>(f.freq)]) * static_cast<double>(std::max<long>(f.interval, 1));
  const double periods = static_cast<double>(to - dtstart) / period + 2;
  auto size_or_one = [](const std::vector<int>& v) { return static_cast<double>(std::max<std::size_t>(v.size(), 1)); };
  double per_period = 1;
  switch (f.freq) {
    case RuleForm::Freq::Hourly: per_period = size_or_one(f.minutes) * size_or_one(f.seconds); break;
    case RuleForm::Freq::Minutely: per_period = size_or_one(f.seconds); break;
    case RuleForm::Freq::Secondly: per_period = 1; break;
    default: {
      const double days = f.freq == RuleForm::Freq::Daily ? 1 : f.freq == RuleForm::Freq::Weekly ? 7
                          : f.freq == RuleForm::Freq::Monthly ? 31 : 371;
      per_period = days * size_or_one(f.hours) * size_or_one(f.minutes) * size_or_one(f.seconds);
    }
  }
  if (!f.set_pos.empty()) per_period = std::min(per_period, static_cast<double>(f.set_pos.size()));
  return static_cast<double>(count) > periods * per_period;
}

const char* const WEEKDAY_NAMES[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// The first day of the period (day, week, month or year) holding `day`.
std::int64_t period_start(const RuleForm& f, std::int64_t day) {
  const Edate date = civil_from_days(day);
  switch (f.freq) {
    case RuleForm::Freq::Weekly: return day - floor_mod_days(floor_mod_days(day + 4, 7) - f.week_start, 7);
    case RuleForm::Freq::Monthly: return days_from_civil(date.year, date.month, 1);
    case RuleForm::Freq::Yearly: return days_from_civil(date.year, 1, 1);
    default: return day;
  }
}

// Rules with BYSETPOS are stepped without it, a whole period at a time from
// the start of the start's period, and the positions picked from each
// period's dates (libical ignores BYSETPOS in daily and weekly rules and
// misreads it in some yearly ones). What the rule takes from its start
// where it names nothing is written out, as the stepping starts elsewhere.
std::string set_pos_free_text(const std::string& text, const RuleForm& f, CivilSeconds dtstart, bool is_date) {
  std::string out;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t semi = rest.find(';');
    const std::string_view part = rest.substr(0, semi);
    const bool drop = iequals(part.substr(0, 9), "BYSETPOS=") || iequals(part.substr(0, 6), "COUNT=") ||
                      iequals(part.substr(0, 6), "UNTIL=");
    if (!drop) {
      if (!out.empty()) out += ';';
      out += part;
    }
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
  }
  const std::int64_t day = day_of(dtstart);
  const Edate date = civil_from_days(day);
  const bool no_day_parts = f.days.empty() && f.month_days.empty() && f.year_days.empty() && f.week_nos.empty();
  if (f.freq == RuleForm::Freq::Weekly && f.days.empty())
    out += std::string(";BYDAY=") + WEEKDAY_NAMES[floor_mod_days(day + 4, 7)];
  if (f.freq == RuleForm::Freq::Monthly && f.days.empty() && f.month_days.empty())
    out += ";BYMONTHDAY=" + std::to_string(date.day);
  if (f.freq == RuleForm::Freq::Yearly && no_day_parts) {
    if (f.months.empty()) out += ";BYMONTH=" + std::to_string(date.month);
    out += ";BYMONTHDAY=" + std::to_string(date.day);
  }
  if (!is_date) {
    const std::int64_t tod = dtstart - day * SECONDS_PER_DAY;
    if (f.hours.empty()) out += ";BYHOUR=" + std::to_string(tod / 3600);
    if (f.minutes.empty()) out += ";BYMINUTE=" + std::to_string(tod / 60 % 60);
    if (f.seconds.empty()) out += ";BYSECOND=" + std::to_string(tod % 60);
  }
  return out;
}

// One source of a rule's starts in order, whatever steps them.
class Starts {
 public:
  virtual ~Starts() = default;
  virtual std::optional<CivilSeconds> next(long work_limit) = 0;
  virtual long work() const = 0;
  virtual bool cut_short() const = 0;  // stopped by a bound, not by the rule
};

class SubdailyStarts final : public Starts {
 public:
  SubdailyStarts(const RuleForm& f, CivilSeconds dtstart, CivilSeconds at, CivilSeconds to)
      : dates_(f, dtstart), to_(to) {
    dates_.start_at(at);
  }
  std::optional<CivilSeconds> next(long work_limit) override {
    auto t = dates_.next(work_limit);
    if (t && *t > to_) return std::nullopt;
    return t;
  }
  long work() const override { return dates_.work(); }
  bool cut_short() const override { return dates_.exhausted(); }
  bool can_align() const { return dates_.times_can_align(); }

 private:
  SubdailyDates dates_;
  CivilSeconds to_;
};

class LibicalStarts final : public Starts {
 public:
  LibicalStarts(const icalrecurrencetype& r, const RuleForm& f, CivilSeconds dtstart, bool is_date, CivilSeconds at,
                CivilSeconds to)
      : dates_(r, f, dtstart, is_date, to) {
    if (at > dtstart) dates_.start_at(at);
  }
  std::optional<CivilSeconds> next(long work_limit) override { return dates_.next(work_limit); }
  long work() const override { return dates_.steps(); }
  bool cut_short() const override { return dates_.exhausted() || dates_.beyond_reach(); }

 private:
  LibicalDates dates_;
};

// Groups a daily to yearly stepping by period and picks BYSETPOS's
// positions from each whole period.
class SetPosStarts final : public Starts {
 public:
  SetPosStarts(const icalrecurrencetype& r, const RuleForm& f, CivilSeconds period_first, bool is_date,
               CivilSeconds at, CivilSeconds to)
      : form_(f), dates_(r, f, period_first, is_date, last_of_period(f, to)) {
    if (at > period_first) dates_.start_at(period_start(f, day_of(at)) * SECONDS_PER_DAY);
  }
  std::optional<CivilSeconds> next(long work_limit) override {
    while (next_ >= picked_.size()) {
      if (finished_) return std::nullopt;
      fill(work_limit);
    }
    return picked_[next_++];
  }
  long work() const override { return dates_.steps(); }
  bool cut_short() const override { return dates_.exhausted() || dates_.beyond_reach(); }

 private:
  static CivilSeconds last_of_period(const RuleForm& f, CivilSeconds to) {
    // The whole period holding `to` is stepped, as its positions count all of it.
    const std::int64_t day = day_of(to);
    std::int64_t next = day + 1;
    const Edate date = civil_from_days(day);
    switch (f.freq) {
      case RuleForm::Freq::Weekly: next = period_start(f, day) + 7; break;
      case RuleForm::Freq::Monthly:
        next = date.month == 12 ? days_from_civil(date.year + 1, 1, 1) : days_from_civil(date.year, date.month + 1, 1);
        break;
      case RuleForm::Freq::Yearly: next = days_from_civil(date.year + 1, 1, 1); break;
      default: break;
    }
    return next * SECONDS_PER_DAY - 1;
  }
  void fill(long work_limit) {
    picked_.clear();
    next_ = 0;
    std::vector<CivilSeconds> period;
    std::int64_t key = 0;
    while (true) {
      std::optional<CivilSeconds> t = held_;
      held_.reset();
      if (!t) t = dates_.next(work_limit);
      if (!t) {
        finished_ = true;
        // A period cut by the bound is not picked from: its positions are unknown.
        if (!dates_.exhausted()) picked_ = pick_positions(period, form_.set_pos);
        return;
      }
      const std::int64_t k = period_start(form_, day_of(*t));
      if (!period.empty() && k != key) {
        held_ = t;
        picked_ = pick_positions(period, form_.set_pos);
        return;
      }
      key = k;
      period.push_back(*t);
    }
  }

  RuleForm form_;
  LibicalDates dates_;
  std::optional<CivilSeconds> held_;
  std::vector<CivilSeconds> picked_;
  std::size_t next_ = 0;
  bool finished_ = false;
};

}  // namespace

QuestionBudget::QuestionBudget(long steps) : outer_(question_steps) {
  // A question inside another spends the outer one's steps too.
  steps_ = outer_ ? std::min(steps, *outer_) : steps;
  initial_ = steps_;
  question_steps = &steps_;
}

QuestionBudget::~QuestionBudget() {
  if (outer_) *outer_ -= initial_ - steps_;
  question_steps = outer_;
}

bool RecurrenceRule::expand(CivilSeconds dtstart, bool is_date, const Zone* zone, CivilSeconds from,
                            CivilSeconds to, const std::function<void(CivilSeconds)>& emit) const {
  if (!rule_) return true;
  const icalrecurrencetype& r = rule_->value;
  const RuleForm& form = rule_->form;
  // UNTIL is compared with the starts as wall times of the event's zone,
  // in the start's value type.
  std::optional<CivilSeconds> until;
  if (!icaltime_is_null_time(r.until)) {
    CivilSeconds u = civil_seconds_of(r.until);
    if (icaltime_is_utc(r.until) && zone && !is_date) u = zone->from_utc(u);
    if (icaltime_is_utc(r.until) && zone && is_date && !r.until.is_date) u = zone->from_utc(u);
    if (!is_date && r.until.is_date) u += SECONDS_PER_DAY - 1;
    until = is_date ? day_of(u) * SECONDS_PER_DAY : u;
    to = std::min(to, *until);
  }
  if (to < from || to < dtstart) return true;
  // A COUNT that can end the rule within the range must be counted from
  // the start; otherwise the stepping starts close to the range.
  const bool counted = r.count > 0 && !count_cannot_end_by(form, r.count, dtstart, to);
  const CivilSeconds at = counted ? dtstart : std::max(dtstart, from - 7 * SECONDS_PER_DAY);
  std::unique_ptr<Starts> starts;
  if (form.sub_daily()) {
    auto subdaily = std::make_unique<SubdailyStarts>(form, dtstart, at, to);
    if (!subdaily->can_align()) return true;
    starts = std::move(subdaily);
  } else if (!form.set_pos.empty() && form.week_nos.empty() && !form.rscale) {
    const std::string text = set_pos_free_text(rule_->text, form, dtstart, is_date);
    const icalrecurrencetype stepped = icalrecurrencetype_from_string(text.c_str());
    icalerror_clear_errno();
    const CivilSeconds first = period_start(form, day_of(dtstart)) * SECONDS_PER_DAY;
    starts = std::make_unique<SetPosStarts>(stepped, form, first, is_date, at, to);
  } else {
    // COUNT and UNTIL are applied here, as the stepping may start anywhere.
    icalrecurrencetype stepped = r;
    stepped.count = 0;
    stepped.until = icaltime_null_time();
    starts = std::make_unique<LibicalStarts>(stepped, form, dtstart, is_date, at, to);
  }
  const long max_dates = dates_budget(from, to);
  long counted_dates = 0, given = 0;
  const long scale = form.sub_daily() ? OWN_WORK_PER_STEP : 1;
  long budget = form.sub_daily() ? OWN_WORK_BUDGET : LIBICAL_STEP_BUDGET;
  if (question_steps) budget = std::min(budget, std::max(0L, *question_steps) * scale);
  struct Spent {  // told to the question's budget however the stepping ends
    long* left;
    const Starts& starts;
    long scale;
    ~Spent() {
      if (left) *left -= starts.work() / scale;
    }
  } spent{question_steps, *starts, scale};
  while (auto t = starts->next(budget)) {
    if (*t < dtstart) continue;
    if (counted && ++counted_dates > r.count) return true;
    if (*t > to) return true;
    if (*t < from) continue;
    if (++given > max_dates) return false;
    emit(*t);
  }
  return !starts->cut_short();
}

namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// The rule's text without its COUNT part.
std::string without_count(std::string_view text) {
  std::string endless;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t semi = rest.find(';');
    const std::string_view part = rest.substr(0, semi);
    if (!iequals(part.substr(0, 6), "COUNT=")) {  // libical reads names in any case
      if (!endless.empty()) endless += ';';
      endless += part;
    }
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
  }
  return endless;
}

// Appends ";<name><value>" (or "|<name><value>") to a key.
void add_to_key(std::string& key, char separator, char name, std::int64_t value) {
  key += separator;
  key += name;
  key += std::to_string(value);
}

// Adds to `key` what RFC 5545 takes from the start (on `day`) where the rule
// names nothing, and which of every INTERVAL periods the start's is; returns
// the first day after the start's period. nullopt for parts RFC 5545 does
// not allow at the frequency: those are not shared, whatever libical makes
// of them.
std::optional<std::int64_t> add_start_fields(const icalrecurrencetype& r, std::int64_t day, std::string& key) {
  const bool by_day = !none(r.by_day), by_month_day = !none(r.by_month_day);
  const bool by_year_day = !none(r.by_year_day), by_week_no = !none(r.by_week_no);
  const std::int64_t interval = std::max<short>(r.interval, 1);
  const Edate date = civil_from_days(day);
  const std::int64_t weekday = floor_mod(day + 4, 7);  // 0 is Sunday
  auto field = [&key](char name, std::int64_t value) { add_to_key(key, ';', name, value); };
  switch (r.freq) {
    case ICAL_DAILY_RECURRENCE:
      if (by_year_day || by_week_no) return std::nullopt;
      field('i', floor_mod(day, interval));
      return day + 1;
    case ICAL_WEEKLY_RECURRENCE: {
      if (by_month_day || by_year_day || by_week_no) return std::nullopt;
      if (!by_day) field('w', weekday);
      const std::int64_t week_start = r.week_start == ICAL_NO_WEEKDAY ? 1 : r.week_start - 1;
      const std::int64_t first_day = day - floor_mod(weekday - week_start, 7);
      field('i', floor_mod(floor_div(first_day, 7), interval));
      return first_day + 7;
    }
    case ICAL_MONTHLY_RECURRENCE:
      if (by_year_day || by_week_no) return std::nullopt;
      if (!by_day && !by_month_day) field('d', date.day);
      field('i', floor_mod(static_cast<std::int64_t>(date.year) * 12 + date.month - 1, interval));
      return date.month == 12 ? days_from_civil(date.year + 1, 1, 1) : days_from_civil(date.year, date.month + 1, 1);
    case ICAL_YEARLY_RECURRENCE:
      if (none(r.by_month)) field('m', date.month);
      if (!by_day && !by_month_day && !by_year_day && !by_week_no) field('d', date.day);
      if (!by_day) field('w', weekday);
      field('i', floor_mod(date.year, interval));
      // A year of numbered weeks reaches a few days into the next.
      return days_from_civil(date.year + 1, 1, 1) + 7;
    default:
      return std::nullopt;
  }
}

// The key of the start's own period (`text` is the rule as written): within
// it the days depend on where the start lies. A week holds each weekday
// once, so a weekly rule needs only the start's weekday, unless it picks
// months or the week reaches into another year; a month's days follow from
// its length and, for weekdays, the start's weekday; anything else is taken
// by the start's whole place in its year.
std::string own_period_key(const icalrecurrencetype& r, std::string_view text, std::int64_t day) {
  const Edate date = civil_from_days(day);
  const std::int64_t weekday = floor_mod(day + 4, 7);
  const bool by_month = !none(r.by_month);
  const bool near_new_year = (date.month == 12 && date.day >= 24) || (date.month == 1 && date.day <= 7);
  const int month_days = static_cast<int>(
      (date.month == 12 ? days_from_civil(date.year + 1, 1, 1) : days_from_civil(date.year, date.month + 1, 1)) -
      days_from_civil(date.year, date.month, 1));
  std::string key(text);
  auto own = [&key](char name, std::int64_t value) { add_to_key(key, '|', name, value); };
  if (r.freq == ICAL_WEEKLY_RECURRENCE && !by_month && !near_new_year) {
    own('w', weekday);
  } else if (r.freq == ICAL_MONTHLY_RECURRENCE && !by_month && date.month != 12) {
    own('d', date.day);
    own('n', month_days);
    if (!none(r.by_day)) own('w', weekday);
  } else {
    const bool leap = days_from_civil(date.year, 3, 1) - days_from_civil(date.year, 2, 1) == 29;
    own('m', date.month);
    own('d', date.day);
    own('w', weekday);
    own('l', leap);
  }
  return key;
}

}  // namespace

std::optional<RecurrenceRule::Shape> RecurrenceRule::shape(CivilSeconds dtstart) const {
  if (!rule_) return std::nullopt;
  const icalrecurrencetype& r = rule_->value;
  if (!icaltime_is_null_time(r.until) || r.rscale != nullptr) return std::nullopt;
  if (!none(r.by_hour) || !none(r.by_minute) || !none(r.by_second)) return std::nullopt;
  const std::int64_t day = day_of(dtstart);
  Shape s;
  s.endless = without_count(rule_->text);
  s.count = r.count;
  s.key = s.endless;
  const std::optional<std::int64_t> next_period = add_start_fields(r, day, s.key);
  if (!next_period) return std::nullopt;
  // Past the start's own period, and whatever libical does in it, every
  // period is one of every INTERVAL, stepped alike.
  s.settled = *next_period * SECONDS_PER_DAY;
  s.own_key = own_period_key(r, rule_->text, day);
  return s;
}

bool SharedRuleDates::expand(const RecurrenceRule& rule, CivilSeconds dtstart, bool is_date, const Zone* zone,
                             CivilSeconds from, CivilSeconds to, const std::function<void(CivilSeconds)>& emit) {
  const auto shape = rule.shape(dtstart);
  if (!shape || to < shape->settled) return rule.expand(dtstart, is_date, zone, from, to, emit);
  Days& kept = kept_[shape->key];
  if (!kept.endless) kept.endless.emplace(shape->endless);
  if (!kept.endless->valid() || kept.endless->has_count())  // not read as the shape was
    return rule.expand(dtstart, is_date, zone, from, to, emit);
  // A COUNT that can end the rule by `to` is counted from the start: that
  // costs no more steps than the COUNT, where the shared days would have to
  // reach from the start's period to `to`, however far.
  if (shape->count > 0 && rule.count_binds(dtstart, to)) return rule.expand(dtstart, is_date, zone, from, to, emit);
  const CivilSeconds shown_from = from;
  bool complete = true;
  if (from < shape->settled) {
    for (CivilSeconds w : own_period(rule, *shape, dtstart, is_date, zone, complete))
      if (w >= from) emit(w);
    from = shape->settled;
  }
  const std::int64_t start = day_of(dtstart);
  const CivilSeconds time_of_day = dtstart - start * SECONDS_PER_DAY;
  // The days whose time of day falls within [from, to].
  const std::int64_t first = day_of(from - time_of_day + SECONDS_PER_DAY - 1), last = day_of(to - time_of_day);
  if (!kept.filled || first < kept.first || last > kept.last) {
    // As with one event's starts: a range near the kept one is stepped
    // together with it and half a year more, a range far from it alone,
    // and what is kept never grows past a few years (an agenda over
    // centuries asks year after year).
    constexpr std::int64_t NEAR = 183, MOST = 3 * 366;
    std::int64_t new_first = first, new_last = last;
    if (kept.filled && first <= kept.last + NEAR && last >= kept.first - NEAR) {
      new_first = std::min(first, kept.first) - NEAR;
      new_last = std::max(last, kept.last) + NEAR;
      if (new_last - new_first > MOST && last - first < MOST) {
        new_first = first - NEAR;
        new_last = last + NEAR;
      }
    }
    const std::int64_t from_start = kept.filled ? std::min(kept.start, start) : start;
    new_first = std::max(new_first, day_of(rule.shape(from_start * SECONDS_PER_DAY)->settled));
    kept.filled = true;
    kept.start = from_start;
    kept.first = new_first;
    kept.last = new_last;
    kept.days.clear();
    kept.complete = kept.endless->expand(from_start * SECONDS_PER_DAY, true, nullptr, new_first * SECONDS_PER_DAY,
                                         new_last * SECONDS_PER_DAY,
                                         [&kept](CivilSeconds w) { kept.days.push_back(day_of(w)); });
  }
  for (auto it = std::lower_bound(kept.days.begin(), kept.days.end(), first); it != kept.days.end() && *it <= last;
       ++it) {
    const CivilSeconds w = *it * SECONDS_PER_DAY + time_of_day;
    if (w < from) continue;
    if (w > to) break;
    if (w >= shown_from) emit(w);
  }
  return complete && kept.complete;
}

std::vector<CivilSeconds> SharedRuleDates::own_period(const RecurrenceRule& rule, const RecurrenceRule::Shape& shape,
                                                      CivilSeconds dtstart, bool is_date, const Zone* zone,
                                                      bool& complete) {
  std::vector<CivilSeconds> walls;
  const std::int64_t day = day_of(dtstart);
  const CivilSeconds time_of_day = dtstart - day * SECONDS_PER_DAY;
  const auto inserted = own_.try_emplace(shape.own_key);
  const auto kept = inserted.first;  // named apart: a lambda below uses it
  if (inserted.second) {
    const bool stepped = rule.expand(dtstart, is_date, zone, dtstart, shape.settled - 1, [&](CivilSeconds w) {
      walls.push_back(w);
      kept->second.after.push_back(day_of(w) - day);
      if (w - day_of(w) * SECONDS_PER_DAY != time_of_day) kept->second.by_day = false;
    });
    if (!stepped) {  // cut by a bound: not kept for others
      complete = false;
      own_.erase(kept);
    }
    return walls;
  }
  if (!kept->second.by_day) {  // not days at the start's time: stepped each time
    complete = rule.expand(dtstart, is_date, zone, dtstart, shape.settled - 1,
                           [&walls](CivilSeconds w) { walls.push_back(w); }) && complete;
    return walls;
  }
  walls.reserve(kept->second.after.size());
  for (std::int64_t after : kept->second.after) walls.push_back((day + after) * SECONDS_PER_DAY + time_of_day);
  return walls;
}

}  // namespace mobrin
