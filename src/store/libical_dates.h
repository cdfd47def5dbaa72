#pragma once
// The starts of a daily to yearly rule without COUNT or UNTIL, stepped by
// libical's iterator, over the years 1 to 9999. libical steps no date past
// 2582; the Gregorian calendar repeats every 400 years (146,097 days, a
// whole number of weeks), so a rule stepped from a start shifted by whole
// such spans (times what its INTERVAL needs) gives the same dates shifted
// by as much. Past 2582 each 400-year stretch is stepped that way.
#include <cstdint>
#include <memory>
#include <optional>

#include <libical/ical.h>

#include "store/civil_time.h"
#include "store/rule_form.h"

namespace mobrin {

class LibicalDates {
 public:
  // `rule` must have no COUNT and no UNTIL. Starts after `to` are never
  // asked for: stepping stops there.
  LibicalDates(const icalrecurrencetype& rule, const RuleForm& form, CivilSeconds dtstart, bool is_date,
               CivilSeconds to);
  ~LibicalDates();
  LibicalDates(const LibicalDates&) = delete;
  LibicalDates& operator=(const LibicalDates&) = delete;

  // The first start at or after `at` (not before the start) is the next one.
  void start_at(CivilSeconds at);
  // The next start in order; nullopt past `to`, past 9999, once `step_limit`
  // steps are spent (exhausted()), or where no shift reaches (beyond_reach()).
  std::optional<CivilSeconds> next(long step_limit);
  long steps() const { return steps_; }
  bool exhausted() const { return exhausted_; }
  bool beyond_reach() const { return beyond_reach_; }

 private:
  void open(CivilSeconds at);

  struct IteratorFree {
    void operator()(icalrecur_iterator* it) const { icalrecur_iterator_free(it); }
  };
  icalrecurrencetype rule_;
  bool is_date_;
  CivilSeconds dtstart_, to_;
  CivilSeconds period_ = 0;  // after which the rule repeats its dates; 0: too long to use
  CivilSeconds step_ = 0;    // a daily or weekly rule's INTERVAL, by which its start may move
  std::unique_ptr<icalrecur_iterator, IteratorFree> it_;
  CivilSeconds shift_ = 0, segment_end_ = 0;
  long steps_ = 0;
  bool done_ = false, exhausted_ = false, beyond_reach_ = false;
};

// libical's last second: 2582-12-31 23:59:59.
CivilSeconds libical_last();

}  // namespace mobrin
