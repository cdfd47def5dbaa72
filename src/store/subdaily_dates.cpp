/*
 * Gives out a rule's starts from a queue that holds one day's times. next() reads the queue and,
 * when it runs dry, has fill_day() test the following day and fill it again. The constructor
 * prepares the step in seconds and the allowed times of day, which fill_day() matches against the
 * steps counted from dtstart_. start_at() can move the search at any point, but the work count and
 * the exhausted flag carry on from before.
 */
#include "store/subdaily_dates.h"

#include <algorithm>
#include <numeric>

namespace mobrin {
namespace {

// Gives 0 to b - 1 for a positive b even when a is negative: floor_mod(-1, 7) is 6, where plain %
// gives -1.
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return ((a % b) + b) % b; }

// An empty list means no limit and accepts every value, so callers for whom it means something
// else test for it first.
bool in(const std::vector<int>& list, int v) {
  return list.empty() || std::find(list.begin(), list.end(), v) != list.end();
}

const std::int64_t LAST_DAY = days_from_civil(9999, 12, 31);

int month_length(const Edate& d) {
  const std::int64_t next = d.month == 12 ? days_from_civil(d.year + 1, 1, 1) : days_from_civil(d.year, d.month + 1, 1);
  return static_cast<int>(next - days_from_civil(d.year, d.month, 1));
}

// Applies the date limits alone, each of which must pass where given; times of day are left to
// fill_day().
bool day_passes(const RuleForm& f, std::int64_t day) {
  const Edate date = civil_from_days(day);
  if (!in(f.months, date.month)) return false;
  if (!f.days.empty()) {
    const int weekday = static_cast<int>(floor_mod(day + 4, 7));
    if (std::none_of(f.days.begin(), f.days.end(), [weekday](const RuleForm::Weekday& d) { return d.weekday == weekday; }))
      return false;
  }
  // Negative numbers count from the month's end: in a month of 31 days the 31st matches 31 or -1,
  // and the 30th matches 30 or -2.
  if (!f.month_days.empty() && !in(f.month_days, date.day) && !in(f.month_days, date.day - month_length(date) - 1))
    return false;
  if (!f.year_days.empty()) {
    const std::int64_t jan1 = days_from_civil(date.year, 1, 1);
    const int yday = static_cast<int>(day - jan1) + 1;
    const int year_length = static_cast<int>(days_from_civil(date.year + 1, 1, 1) - jan1);
    if (!in(f.year_days, yday) && !in(f.year_days, yday - year_length - 1)) return false;
  }
  return true;
}

}  // namespace

std::vector<CivilSeconds> pick_positions(const std::vector<CivilSeconds>& set, const std::vector<int>& positions) {
  std::vector<CivilSeconds> out;
  const long n = static_cast<long>(set.size());
  for (int p : positions) {
    // With four times, position 1 is index 0 and -1 is index 3, while 5, -5 and 0 fall outside and
    // are dropped.
    const long i = p > 0 ? p - 1 : n + p;
    if (i >= 0 && i < n) out.push_back(set[static_cast<std::size_t>(i)]);
  }
  // Positions come in any order and two can name one time, as 1 and -1 do in a set of one.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

SubdailyDates::SubdailyDates(const RuleForm& form, CivilSeconds dtstart)
    : form_(form), dtstart_(dtstart), from_(dtstart) {
  unit_ = form.freq == RuleForm::Freq::Hourly ? 3600 : form.freq == RuleForm::Freq::Minutely ? 60 : 1;
  // An interval below 1 counts as 1, which keeps step_ positive for the remainders and the loop in
  // fill_day().
  step_ = unit_ * std::max<long>(form.interval, 1);
  // Leap seconds have no wall time of their own.
  form_.seconds.erase(std::remove(form_.seconds.begin(), form_.seconds.end(), 60), form_.seconds.end());
  allowed_ = period_offsets();
  start_at(dtstart);
}

void SubdailyDates::start_at(CivilSeconds at) {
  // The search begins at the start of a day, so from_ is kept to let fill_day() drop that day's
  // earlier times.
  from_ = std::max(at, dtstart_);
  day_ = day_of(from_);
  pending_.clear();
  next_pending_ = 0;
}

// Limits finer than the frequency are left for fill_day() to expand. An hourly rule starting at
// 09:15:30 with hours 9 and 17 gives 33330 and 62130, the seconds of 09:15:30 and 17:15:30.
std::vector<int> SubdailyDates::period_offsets() const {
  // A period's own start keeps the start's minute and second where the
  // frequency is coarser than they are.
  const int tod = static_cast<int>(floor_mod(dtstart_, SECONDS_PER_DAY));
  const int minute0 = tod / 60 % 60, second0 = tod % 60;
  std::vector<int> hours = form_.hours, minutes, seconds;
  if (hours.empty())
    for (int h = 0; h < 24; ++h) hours.push_back(h);
  switch (form_.freq) {
    case RuleForm::Freq::Hourly:
      minutes = {minute0};
      seconds = {second0};
      break;
    case RuleForm::Freq::Minutely:
      minutes = form_.minutes;
      if (minutes.empty())
        for (int m = 0; m < 60; ++m) minutes.push_back(m);
      seconds = {second0};
      break;
    default:
      minutes = form_.minutes;
      if (minutes.empty())
        for (int m = 0; m < 60; ++m) minutes.push_back(m);
      seconds = form_.seconds;
      if (seconds.empty())
        for (int s = 0; s < 60; ++s) seconds.push_back(s);
      break;
  }
  std::vector<int> out;
  out.reserve(hours.size() * minutes.size() * seconds.size());
  for (int h : hours)
    for (int m : minutes)
      for (int s : seconds) out.push_back(h * 3600 + m * 60 + s);
  // fill_day() searches this list by halves and relies on its order to give times in sequence.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool SubdailyDates::times_can_align() const {
  // A 6-hour step gives g = 21600. From 09:00 the remainder is 10800, which 15:00 shares, but
  // 10:00 leaves 14400 and can never be reached.
  const std::int64_t g = std::gcd(step_, SECONDS_PER_DAY);
  const std::int64_t start = floor_mod(dtstart_, g);
  return std::any_of(allowed_.begin(), allowed_.end(), [&](int o) { return floor_mod(o, g) == start; });
}

void SubdailyDates::fill_day(std::int64_t day) {
  pending_.clear();
  next_pending_ = 0;
  ++work_;
  if (!day_passes(form_, day)) return;
  const CivilSeconds day_start = day * SECONDS_PER_DAY;
  // The periods of this day on the rule's steps that the limits allow:
  // by looking at each allowed time or at each step, whichever is fewer.
  std::vector<CivilSeconds>& periods = periods_;
  periods.clear();
  // The first step at or after midnight. From 09:00 with a 7-hour step, the next day's first is
  // 06:00 and steps_in_day is 3 (06:00, 13:00, 20:00). A step longer than a day may miss the day,
  // giving 0.
  const CivilSeconds first_step = day_start + floor_mod(dtstart_ - day_start, step_);
  const std::int64_t steps_in_day = first_step >= day_start + SECONDS_PER_DAY ? 0 : (day_start + SECONDS_PER_DAY - 1 - first_step) / step_ + 1;
  if (static_cast<std::int64_t>(allowed_.size()) <= steps_in_day) {
    work_ += static_cast<long>(allowed_.size());
    for (int o : allowed_)
      if (floor_mod(day_start + o - dtstart_, step_) == 0) periods.push_back(day_start + o);
  } else {
    work_ += static_cast<long>(steps_in_day);
    for (CivilSeconds t = first_step; t < day_start + SECONDS_PER_DAY; t += step_)
      if (std::binary_search(allowed_.begin(), allowed_.end(), static_cast<int>(t - day_start))) periods.push_back(t);
  }
  const bool expands = (form_.freq == RuleForm::Freq::Hourly && (!form_.minutes.empty() || !form_.seconds.empty())) ||
                       (form_.freq == RuleForm::Freq::Minutely && !form_.seconds.empty());
  if (!expands && form_.set_pos.empty()) {  // one start a period: the periods themselves
    for (CivilSeconds p : periods)
      if (p >= from_) pending_.push_back(p);
    return;
  }
  std::vector<CivilSeconds> set;
  for (CivilSeconds p : periods) {
    // Finer parts give several starts within each period.
    set.clear();
    if (form_.freq == RuleForm::Freq::Hourly && (!form_.minutes.empty() || !form_.seconds.empty())) {
      // The listed minutes and seconds replace those of p, and a missing list keeps p's own:
      // 09:15:30 with minutes 0 and 30 gives 09:00:30 and 09:30:30.
      const CivilSeconds hour = p - floor_mod(p, 3600);
      std::vector<int> minutes = form_.minutes, seconds = form_.seconds;
      if (minutes.empty()) minutes = {static_cast<int>(floor_mod(p, 3600) / 60)};
      if (seconds.empty()) seconds = {static_cast<int>(floor_mod(p, 60))};
      for (int m : minutes)
        for (int s : seconds) set.push_back(hour + m * 60 + s);
    } else if (form_.freq == RuleForm::Freq::Minutely && !form_.seconds.empty()) {
      const CivilSeconds minute = p - floor_mod(p, 60);
      for (int s : form_.seconds) set.push_back(minute + s);
    } else {
      set.push_back(p);
    }
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    work_ += static_cast<long>(set.size());
    // Positions are counted in the whole period before from_ cuts it, so starting midway through
    // an hour does not turn its second time into its first.
    const std::vector<CivilSeconds> picked = form_.set_pos.empty() ? set : pick_positions(set, form_.set_pos);
    for (CivilSeconds t : picked)
      if (t >= from_) pending_.push_back(t);
  }
}

std::optional<CivilSeconds> SubdailyDates::next(long work_limit) {
  while (next_pending_ >= pending_.size()) {
    if (day_ > LAST_DAY) return std::nullopt;
    // Compared with the work done since construction, and only between days, so one day's filling
    // may run past the limit.
    if (work_ >= work_limit) {
      exhausted_ = true;
      return std::nullopt;
    }
    fill_day(day_++);
  }
  return pending_[next_pending_++];
}

}  // namespace mobrin
