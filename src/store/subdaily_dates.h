#pragma once
// The starts of a rule finer than a day (HOURLY, MINUTELY, SECONDLY),
// worked out a day at a time by our own arithmetic. libical searches for
// the next match of such a rule one second or minute at a time with no
// bound, so a rule that can never match (the 31st of February every
// second) froze the program; here a day that cannot match costs one test,
// and a day's times are found without stepping through the times between.
#include <cstdint>
#include <optional>
#include <vector>

#include "store/civil_time.h"
#include "store/rule_form.h"

namespace mobrin {

class SubdailyDates {
 public:
  // `form` must be sub-daily and usable (see unusable_rule_reason).
  SubdailyDates(const RuleForm& form, CivilSeconds dtstart);

  // The first start at or after `at` is the next one given.
  void start_at(CivilSeconds at);
  // The next start, in order; nullopt past year 9999 or once `work_limit`
  // units of work (days and times looked at) are spent: then exhausted().
  std::optional<CivilSeconds> next(long work_limit);
  bool exhausted() const { return exhausted_; }
  long work() const { return work_; }

  // False when no time of day can ever fall on the rule's steps: a step of
  // INTERVAL hours, minutes or seconds reaches only the times of day that
  // lie a whole multiple of gcd(step, one day) from the start's.
  bool times_can_align() const;

 private:
  void fill_day(std::int64_t day);
  std::vector<int> period_offsets() const;  // the periods' times of day the limits allow

  RuleForm form_;
  CivilSeconds dtstart_;
  CivilSeconds unit_, step_;
  CivilSeconds from_;
  std::int64_t day_ = 0;  // the next day to fill
  std::vector<int> allowed_;  // period_offsets(), once
  std::vector<CivilSeconds> pending_;
  std::vector<CivilSeconds> periods_;  // of the day being filled, kept for its memory
  std::size_t next_pending_ = 0;
  long work_ = 0;
  bool exhausted_ = false;
};

// The positions `positions` (1 is the first, -1 the last) of a sorted set
// of distinct times, as BYSETPOS picks them; sorted, without repeats.
std::vector<CivilSeconds> pick_positions(const std::vector<CivilSeconds>& set, const std::vector<int>& positions);

}  // namespace mobrin
