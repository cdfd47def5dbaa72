// Moving a month window: paging (alone or in Tandem), Today, GoTo, and
// opening and closing clones.
#include <algorithm>

#include "base/names.h"
#include "base/trace.h"
#include "gui/month_window.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"

namespace mobrin {

void MonthWindow::refill_display() {
  fill_days();
  fill_events();
  tk::Interp::current().update_idletasks();
}

void MonthWindow::page_windows(PageStep step, const char* trace_text) {
  trace(trace_text);
  std::vector<MonthWindowPtr> targets;
  if (tandem_on())
    targets = OpenMonthWindows;
  else
    targets.push_back(shared_from_this());
  // All windows move or none does: a step past the years 1-9999 in any of
  // them leaves every window where it is.
  for (const auto& w : targets)
    if (!w->viewdate.can_page(step)) {
      trace(paging_refusal_text(step));
      return;
    }
  for (const auto& w : targets) {
    w->viewdate.page(step);
    w->refill_display();
  }
}

void MonthWindow::onNextMonthButton() { page_windows(PageStep::NextMonth, "Got NextMo/DownArrow"); }
void MonthWindow::onPrevMonthButton() { page_windows(PageStep::PrevMonth, "Got PrevMo/UpArrow"); }
void MonthWindow::onNextYearButton() {
  page_windows(PageStep::NextYear, "Got NextYr/ShiftDownArrow");
}
void MonthWindow::onPrevYearButton() { page_windows(PageStep::PrevYear, "Got PrevYr/ShiftUpArrow"); }

void MonthWindow::onTodayButton() {
  trace("Got TodayPress");
  viewdate.settoday();
  refill_display();
}

void MonthWindow::onGoToDate(const std::string& datetxt) {
  tk::Interp& in = tk::Interp::current();
  const std::string text = !datetxt.empty() ? datetxt : in.call({dateentry, "get"});
  trace("Got GoToDate:", text);
  if (!viewdate.setdate(text)) {
    tk::message_box(in, {.type = "ok",
                         .icon = "error",
                         .title = std::string(PROGRAM) + ": date format error",
                         .message = "Please enter a valid date as \"MM/DD/YYYY\".",
                         .parent = root});
    tk::force_focus(in, root);
    return;
  }
  refill_display();
}

MonthWindowPtr MonthWindow::onClone() {
  tk::Interp& in = tk::Interp::current();
  const std::string top = in.new_path(".", "clone");
  in.call({"toplevel", top});
  try {
    return MonthWindowClone::create(top, &viewdate, "Clone");
  } catch (...) {
    in.try_call({"destroy", top});
    throw;
  }
}

bool MonthWindow::tandem_on() const { return tandemvar && tandemvar->get_int() != 0; }

void MonthWindow::onTandemFlip() {
  const int value = tandemvar->get_int();
  trace("Got TandemFlip:", value);
  for (const auto& w : OpenMonthWindows) w->tandemvar->set(std::to_string(value));
}

void MonthWindow::onFind() {
  if (find_opener) find_opener(*this);
}

void MonthWindowClone::onQuit() {
  std::erase_if(OpenMonthWindows, [this](const MonthWindowPtr& w) { return w.get() == this; });
  tk::Interp::current().try_call({"destroy", root});
}

}  // namespace mobrin
