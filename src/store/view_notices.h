#pragma once
// What the occurrence view could not show as written: an event without a
// usable start, an unknown zone, a rule it cannot read, a rule or zone
// stopped at a bound. A desktop start has no console, so these are kept
// for the windows to list in one place; each is also written once on the
// error stream when first noted. Safe to call from any thread (start-up
// works out the first month beside the window's building).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mobrin {

struct ViewNotice {
  std::string calendar;  // the calendar's key (its file name)
  std::string what;      // one line, e.g. "unknown time zone "X"; ..."
};

// Keeps the notice unless the same calendar already has the same text, and
// then writes "Warning: <calendar>: <what>" on the error stream, unless
// the caller has said it on the console already.
void note_view_problem(const std::string& calendar, const std::string& what, bool say_on_console = true);

// A summary as a notice names it: one line, at most 60 characters.
std::string one_line_summary(std::string_view summary);

// Every notice kept, in the order noted.
std::vector<ViewNotice> view_notices();

// Grows by one with each notice kept, so a window can tell whether the
// list changed since it last looked.
std::uint64_t view_notices_generation();

// Forgets the notices of a calendar read again or removed: what it still
// holds is noted anew by the next question.
void forget_view_notices(const std::string& calendar);

}  // namespace mobrin
