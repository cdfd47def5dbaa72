/*
 * Changes a window's viewed date and then redraws it from that date, in this order, since
 * refill_display draws what viewdate holds. Paging in Tandem and the Tandem flag reach across
 * OpenMonthWindows, while Today and GoTo move just the window they are given, even with Tandem on.
 * A refused step or an unreadable date returns before any redraw.
 */
#include "gui/navigation.h"

#include <vector>

#include "base/names.h"
#include "base/trace.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "store/locale_settings.h"

namespace mobrin {

namespace {

const char* page_trace_text(PageStep step) {
  switch (step) {
    case PageStep::NextMonth: return "Got NextMo/DownArrow";
    case PageStep::PrevMonth: return "Got PrevMo/UpArrow";
    case PageStep::NextYear: return "Got NextYr/ShiftDownArrow";
    case PageStep::PrevYear: return "Got PrevYr/ShiftUpArrow";
  }
  return "";
}

}  // namespace

void page_windows(MonthWindow& window, PageStep step) {
  trace(page_trace_text(step));
  // A copy of the shared pointers, so the loops keep their windows and their order even if
  // OpenMonthWindows changes while refill_display lets Tk do its idle work.
  std::vector<MonthWindowPtr> targets;
  if (window.tandem_on())
    targets = OpenMonthWindows;
  else
    targets.push_back(window.shared_from_this());
  // All windows move or none does: a step past the years 1-9999 in any of
  // them leaves every window where it is.
  for (const auto& w : targets)
    if (!w->viewdate.can_page(step)) {
      // The check runs over all targets before the first one pages. With Tandem on and windows at
      // March 2025 and December 9999, NextMonth is refused by the second, and the first stays in
      // March too.
      trace(paging_refusal_text(step));
      return;
    }
  for (const auto& w : targets) {
    w->viewdate.page(step);
    w->refill_display();
  }
}

void go_to_today(MonthWindow& window) {
  trace("Got TodayPress");
  window.viewdate.settoday();
  window.refill_display();
}

void go_to_date(MonthWindow& window, const std::string& datetxt) {
  tk::Interp& in = tk::Interp::current();
  const std::string text = !datetxt.empty() ? datetxt : in.call({window.dateentry, "get"});
  trace("Got GoToDate:", text);
  // Find's pick is written m/d/yyyy by the program; the entry holds what
  // the user typed, which may be in the locale's form.
  const bool moved = !datetxt.empty() ? window.viewdate.setdate(text) : window.viewdate.set_typed_date(text);
  if (!moved) {
    tk::message_box(in, {.type = "ok",
                         .icon = "error",
                         .title = std::string(PROGRAM) + ": date format error",
                         .message = "Please enter a valid date as " + typed_date_forms("\"MM/DD/YYYY\"") + ".",
                         .parent = window.root});
    // Focus returns to the window once the box is closed; the cells stay as they were drawn.
    tk::force_focus(in, window.root);
    return;
  }
  window.refill_display();
}

MonthWindowPtr open_clone(const MonthWindow& window) {
  tk::Interp& in = tk::Interp::current();
  const std::string top = in.new_path(".", "clone");
  in.call({"toplevel", top});
  try {
    return MonthWindowClone::create(top, &window.viewdate, "Clone");
  } catch (...) {
    // The toplevel exists before the clone is built in it, so a failed build must take it down
    // again or an empty window would stay on the screen.
    in.try_call({"destroy", top});
    throw;
  }
}

void flip_tandem(const MonthWindow& window) {
  const int value = window.tandemvar->get_int();
  trace("Got TandemFlip:", value);
  // The value is read once before the loop, so each window gets the same one.
  for (const auto& w : OpenMonthWindows) w->tandemvar->set(std::to_string(value));
}

}  // namespace mobrin
