#pragma once
// RRULE expansion by libical's recurrence iterator, fed only the rule's
// value and the start as wall-clock numbers.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/civil_time.h"

namespace mobrin {

class Zone;

class RecurrenceRule {
 public:
  // The rule of an RRULE value; an empty rule when it cannot be used: when
  // libical cannot read it, a part is out of range, or no day can ever
  // match it (problem_text says which).
  explicit RecurrenceRule(std::string_view value);
  ~RecurrenceRule();
  RecurrenceRule(const RecurrenceRule&);
  RecurrenceRule& operator=(const RecurrenceRule&);
  RecurrenceRule(RecurrenceRule&&) noexcept;
  RecurrenceRule& operator=(RecurrenceRule&&) noexcept;

  bool valid() const { return rule_ != nullptr; }
  // For an empty rule, a line saying why, naming the rule as `written`.
  std::optional<std::string> problem_text(std::string_view written) const;
  // False when the rule can give no date for a start at `dtstart`: a rule
  // finer than a day whose steps never meet the times of day it allows.
  bool can_give_dates(CivilSeconds dtstart) const;
  bool has_count() const;
  bool has_end() const;  // COUNT or UNTIL
  // True when the rule has a COUNT that can end it by `to` (a wall time)
  // for a start at `dtstart`; a larger COUNT changes nothing up to `to`.
  bool count_binds(CivilSeconds dtstart, CivilSeconds to) const;
  // A time no start of the rule falls after, for a rule starting at
  // `dtstart` (wall times of its zone), when one is known without stepping
  // through it: its UNTIL, or for a COUNT of a plain rule a span in which
  // each period holds at least one start. nullopt otherwise.
  std::optional<CivilSeconds> latest_start(CivilSeconds dtstart) const;

  // Calls `emit` with each start of the rule, in order, that falls within
  // [from, to] (wall times of the event's zone, years 1 to 9999), for an
  // event starting at `dtstart` (a DATE when `is_date`). `zone` is the
  // event's zone, to read a UTC UNTIL in; nullptr for floating times.
  // Rules without an end stop at `to`; an empty rule emits nothing.
  // The work is bounded whatever the rule: false when a bound stopped it
  // (too many steps or dates for one question), after emitting the starts
  // found up to there.
  bool expand(CivilSeconds dtstart, bool is_date, const Zone* zone, CivilSeconds from, CivilSeconds to,
              const std::function<void(CivilSeconds)>& emit) const;

  // For a rule whose dates, once past the periods around its start, follow
  // from the rule and a few fields of the start alone (no UNTIL, no BYHOUR,
  // BYMINUTE or BYSECOND, DAILY to YEARLY, Gregorian): the rule without its
  // COUNT and those fields as a key, and the wall time from which that
  // holds. Rules with equal keys give the same days from there on, each at
  // its own start's time of day; a COUNT takes the first of them. nullopt
  // for other rules.
  //
  // `own_key` names the dates within the start's own period (up to
  // `settled`): the rule's whole text and the fields of the start that can
  // decide them (its weekday, day of the month and the month's length, or
  // its whole place in the year, as the rule's parts ask). Starts with equal
  // keys have those dates on the same days after their own start's day.
  struct Shape {
    std::string key;
    std::string endless;  // the rule's parts without COUNT
    long count = 0;
    CivilSeconds settled = 0;
    std::string own_key;
  };
  std::optional<Shape> shape(CivilSeconds dtstart) const;

 private:
  struct Rule;
  // Never changed once read: copies share it (a rule's libical form is
  // kilobytes, and every event repeating by one text holds a copy).
  std::shared_ptr<const Rule> rule_;
  enum class Problem { None, NotRead, NoDate };
  Problem problem_ = Problem::None;
  std::string reason_;  // what was out of range, for NotRead
};

// Bounds the steps all rules together may take on this thread while it
// lives (one question of the view): thousands of rules that each stay
// within their own bound must not add up to a frozen window. Steps of
// libical's iterator count one each, ten units of our own stepping one.
class QuestionBudget {
 public:
  explicit QuestionBudget(long steps);
  ~QuestionBudget();
  QuestionBudget(const QuestionBudget&) = delete;
  QuestionBudget& operator=(const QuestionBudget&) = delete;

 private:
  long steps_, initial_;
  long* outer_;
};

// Steps rules written alike once: many events repeat by the same rule
// (every Monday, the 15th of each month), and stepping is what a question
// over many repeating events costs. Each shape's days are kept over the
// range last stepped.
class SharedRuleDates {
 public:
  // The same starts as rule.expand(dtstart, is_date, zone, from, to, emit),
  // and the same answer.
  bool expand(const RecurrenceRule& rule, CivilSeconds dtstart, bool is_date, const Zone* zone,
              CivilSeconds from, CivilSeconds to, const std::function<void(CivilSeconds)>& emit);

 private:
  struct Days {
    std::optional<RecurrenceRule> endless;  // the rule stepped
    bool filled = false;
    std::int64_t start = 0;            // the day the rule was stepped from
    std::int64_t first = 0, last = 0;  // the days stepped over
    std::vector<std::int64_t> days;
    bool complete = true;  // no bound stopped the stepping
  };
  std::unordered_map<std::string, Days> kept_;

  // The starts of `rule` from `dtstart` to the end of its own period.
  // Stepping it cost a libical iterator per event, most of a question over
  // many repeating events: the dates are kept by Shape::own_key, as days
  // after the start, for every later start with that key (all-day or timed
  // alike).
  std::vector<CivilSeconds> own_period(const RecurrenceRule& rule, const RecurrenceRule::Shape& shape,
                                       CivilSeconds dtstart, bool is_date, const Zone* zone, bool& complete);
  struct OwnDays {
    bool by_day = true;  // every date fell at the start's time of day
    std::vector<std::int64_t> after;  // days after the start's day
  };
  std::unordered_map<std::string, OwnDays> own_;
};

}  // namespace mobrin
