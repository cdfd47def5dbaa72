#include "store/libical_dates.h"

#include <algorithm>
#include <numeric>

#include "store/libical_time.h"

namespace mobrin {
namespace {

constexpr std::int64_t DAYS_PER_400_YEARS = 146097;
constexpr CivilSeconds SPAN_400 = DAYS_PER_400_YEARS * SECONDS_PER_DAY;


std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

CivilSeconds first_second() { return days_from_civil(1, 1, 1) * SECONDS_PER_DAY; }
CivilSeconds last_second() { return (days_from_civil(10000, 1, 1)) * SECONDS_PER_DAY - 1; }

// How many 400-year spans the rule needs before its dates repeat: its
// periods (days, weeks, months or years) in 400 years must be a whole
// number of INTERVALs.
std::int64_t spans_to_repeat(const RuleForm& form) {
  std::int64_t periods = 0;
  switch (form.freq) {
    case RuleForm::Freq::Daily: periods = DAYS_PER_400_YEARS; break;
    case RuleForm::Freq::Weekly: periods = DAYS_PER_400_YEARS / 7; break;
    case RuleForm::Freq::Monthly: periods = 4800; break;
    case RuleForm::Freq::Yearly: periods = 400; break;
    default: return 0;
  }
  if (form.rscale) return 0;  // another calendar's years: no such span known here
  const std::int64_t interval = std::max<long>(form.interval, 1);
  return interval / std::gcd(periods, interval);
}

}  // namespace

CivilSeconds libical_last() { return days_from_civil(2583, 1, 1) * SECONDS_PER_DAY - 1; }

LibicalDates::LibicalDates(const icalrecurrencetype& rule, const RuleForm& form, CivilSeconds dtstart, bool is_date,
                           CivilSeconds to)
    : rule_(rule), is_date_(is_date), dtstart_(dtstart), to_(std::min(to, last_second())) {
  const std::int64_t spans = spans_to_repeat(form);
  // A repeat longer than a few centuries cannot be shifted within libical's years.
  if (spans > 0 && spans <= 2) period_ = spans * SPAN_400;
  // A daily or weekly rule takes nothing from its start but the time of
  // day and the weekday: any start a whole number of INTERVALs on gives
  // the same dates from there, so one near the range serves, whatever the
  // INTERVAL.
  if (!form.rscale && (form.freq == RuleForm::Freq::Daily || form.freq == RuleForm::Freq::Weekly))
    step_ = std::max<long>(form.interval, 1) * (form.freq == RuleForm::Freq::Daily ? 1 : 7) * SECONDS_PER_DAY;
  open(dtstart);
}

LibicalDates::~LibicalDates() = default;

void LibicalDates::start_at(CivilSeconds at) { open(std::max(at, dtstart_)); }

void LibicalDates::open(CivilSeconds at) {
  it_.reset();
  if (at > to_) {
    done_ = true;
    return;
  }
  done_ = false;
  auto stepper = [this](CivilSeconds start) {
    it_.reset(icalrecur_iterator_new(rule_, libical_time(start, is_date_)));
    icalerror_clear_errno();
  };
  auto jump = [this](CivilSeconds to) {
    const CivilSeconds day_start = floor_div(to, SECONDS_PER_DAY) * SECONDS_PER_DAY;
    if (it_) icalrecur_iterator_set_start(it_.get(), libical_time(is_date_ ? day_start : to, is_date_));
    icalerror_clear_errno();
  };
  if (at <= libical_last()) {
    shift_ = 0;
    segment_end_ = libical_last();
    stepper(dtstart_);
    if (at > dtstart_) jump(at);
  } else {
    segment_end_ = std::min(at + SPAN_400 - 1, last_second());
    // From a start moved on by whole repeats (the same dates from there),
    // shifted back by whole 400-year spans until the stretch lies within
    // libical's years.
    CivilSeconds anchor = dtstart_;
    if (step_ > 0) anchor += std::max<std::int64_t>(0, floor_div(at - dtstart_, step_)) * step_;
    else if (period_ > 0) anchor += std::max<std::int64_t>(0, floor_div(at - dtstart_, period_)) * period_;
    const CivilSeconds span = step_ > 0 ? SPAN_400 : period_;
    const std::int64_t back = span > 0 ? floor_div(segment_end_ - libical_last() + span - 1, span) : 0;
    const CivilSeconds shifted = anchor - back * span;
    if (span == 0 || shifted < first_second()) {
      beyond_reach_ = done_ = true;
      return;
    }
    shift_ = back * span;
    stepper(shifted);
    if (at - shift_ > shifted) jump(at - shift_);
  }
  if (!it_) done_ = true;
}

std::optional<CivilSeconds> LibicalDates::next(long step_limit) {
  while (!done_) {
    if (steps_ >= step_limit) {
      exhausted_ = true;
      return std::nullopt;
    }
    ++steps_;
    const icaltimetype t = icalrecur_iterator_next(it_.get());
    icalerror_clear_errno();
    const CivilSeconds w = icaltime_is_null_time(t) ? segment_end_ + 1 : civil_seconds_of(t) + shift_;
    if (w > segment_end_) {
      if (segment_end_ >= last_second()) {
        done_ = true;
        break;
      }
      open(segment_end_ + 1);
      continue;
    }
    if (w > to_) {
      done_ = true;
      break;
    }
    return w;
  }
  return std::nullopt;
}

}  // namespace mobrin
