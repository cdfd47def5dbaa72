#pragma once
// The full form's Repeat row: none, daily, weekly (a box per weekday),
// monthly (on the start's day, or its weekday's place in the month, or the
// last such weekday) or yearly; every N of them; no end, until a date or a
// number of times; and one line saying it in words. A rule written by
// another program that no choice matches shows as "Custom" and is kept as
// written unless another repeat is picked.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/tk/variable.h"
#include "store/edate.h"
#include "store/event_fields.h"
#include "store/repeat_rule.h"

namespace mobrin {

class RepeatFields {
 public:
  // Makes `frame` showing the repeat of an event with fields `f` (its
  // rrule); `custom` when the event repeats in a way the row cannot show
  // (also several rules or extra dates), `locked` for one date of a series,
  // whose repeat is its series'. `changed` is the Tcl command every input
  // runs when it changes (the form's, which calls on_changed).
  RepeatFields(std::string frame, const EventFields& f, bool custom, bool locked, const std::string& changed);

  const std::string frame;
  // The inputs, for the form's styling.
  std::vector<std::string> inputs() const;
  // What the row shows, as texts, so that Cancel can tell a change.
  std::string texts() const;

  // The form's start moved: the monthly choices and the words follow, and
  // a week repeating on the start's weekday alone moves to the new one.
  void on_start_changed(const Edate& start);
  // Any input of the row changed.
  void on_changed();

  // The rule to write for an event with fields `f` (its start, zone and
  // all day as they will be written): `f.rrule` untouched when the row
  // still shows what it was filled with, nullopt for none. An error names
  // the field and why.
  struct Reading {
    std::optional<std::string> rrule;
    std::string error;
  };
  Reading read(const EventFields& f) const;

 private:
  std::string path(const char* name) const { return frame + "." + name; }
  std::optional<RepeatFrequency> frequency() const;
  // The choice the inputs make for an event starting on `start`, or why not.
  std::optional<RepeatChoice> choice(const Edate& start, std::string* why) const;
  void show_parts();
  void set_monthly_labels();

  Edate start_;
  std::optional<std::string> rule_;  // as the event had it
  std::optional<RepeatChoice> initial_;  // what the rule read as
  bool custom_, locked_;
  std::string initial_texts_;
  std::array<std::unique_ptr<tk::Variable>, 7> weekday_vars_;  // Sunday first
};

}  // namespace mobrin
