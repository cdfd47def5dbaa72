#pragma once
// Moving month windows: paging (the window alone, or every window when
// Tandem is on), Today, GoTo, clones and the Tandem flag. The buttons and
// keys of a MonthWindow call these through its on...Button handlers.
#include <string>

#include "gui/month_window.h"
#include "gui/view_date_manager.h"

namespace mobrin {

// Pages `window`, or every open window in Tandem, by `step`; all move or,
// when one would leave the years 1-9999, none does.
void page_windows(MonthWindow& window, PageStep step);
void go_to_today(MonthWindow& window);
// `datetxt` when not empty (Find's pick), else the date entry's text; a
// date that does not parse gets the date format popup.
void go_to_date(MonthWindow& window, const std::string& datetxt);
// A clone in a new toplevel on `window`'s date.
MonthWindowPtr open_clone(const MonthWindow& window);
// Copies `window`'s Tandem value to every window.
void flip_tandem(const MonthWindow& window);

}  // namespace mobrin
