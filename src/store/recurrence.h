#pragma once
// RRULE expansion by libical's recurrence iterator, fed only the rule's
// value and the start as wall-clock numbers.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "store/civil_time.h"

namespace mobrin {

class Zone;

class RecurrenceRule {
 public:
  // The rule of an RRULE value; an empty rule when libical cannot read it.
  explicit RecurrenceRule(std::string_view value);
  ~RecurrenceRule();
  RecurrenceRule(RecurrenceRule&&) noexcept;
  RecurrenceRule& operator=(RecurrenceRule&&) noexcept;

  bool valid() const { return rule_ != nullptr; }
  bool has_count() const;
  bool has_end() const;  // COUNT or UNTIL
  // A time no start of the rule falls after, for a rule starting at
  // `dtstart` (wall times of its zone), when one is known without stepping
  // through it: its UNTIL, or for a COUNT of a plain rule a span in which
  // each period holds at least one start. nullopt otherwise.
  std::optional<CivilSeconds> latest_start(CivilSeconds dtstart) const;

  // Calls `emit` with each start of the rule, in order, that falls within
  // [from, to] (wall times of the event's zone), for an event starting at
  // `dtstart` (a DATE when `is_date`). `zone` is the event's zone, to read
  // a UTC UNTIL in; nullptr for floating times. Rules without an end stop at
  // `to`; a bad rule emits nothing.
  void expand(CivilSeconds dtstart, bool is_date, const Zone* zone, CivilSeconds from, CivilSeconds to,
              const std::function<void(CivilSeconds)>& emit) const;

 private:
  struct Rule;
  std::unique_ptr<Rule> rule_;
};

}  // namespace mobrin
