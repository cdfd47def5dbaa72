#pragma once
// What a click or key on a month window's day cells and event entries does.
// The guarded actions drop a click that arrives while a dialog opened by
// another click is still running; the guard is a scope, so a dialog that
// fails clears it as well. MonthWindow's onLeftClick_... handlers call these.
#include <string>

#include "gui/month_window.h"
#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

// The "+N more" line of a crowded cell: the day list.
void open_day_list(MonthWindow& window, Edate date);
// A click on a day cell: the Create dialog for that day.
void create_on_day(MonthWindow& window, int reldaynum);
// A click on a day number: the day list, or Create when the day is empty.
void select_day(MonthWindow& window, int reldaynum);
// A right click on a day cell: Paste of the cut or copied event.
void paste_on_day(MonthWindow& window, int reldaynum);
// An event entry opened: the Edit dialog. `entry_or_empty` is "" when
// opened from the event actions popup.
void edit_event(MonthWindow& window, Edate edate, EventDataPtr icsdata,
                std::string entry_or_empty);
// A right click on an event entry: the event actions popup at (rootx, rooty).
void cut_copy_event(MonthWindow& window, int rootx, int rooty, Edate edate,
                    EventDataPtr icsdata, std::string entry);
// Return in an event entry: its text becomes the event's summary.
void update_typed_summary(MonthWindow& window, std::string entry, EventDataPtr icsdata);

}  // namespace mobrin
