#pragma once
// What dropping a dragged event entry on a day cell does: the event moves
// there (its time of day and length kept), or with Control a copy is made
// there as Paste makes one. A date of a repeating event first asks whether
// only that date moves or the whole series. Every change goes through the
// store's one door and shows in every open window at once.
#include <optional>
#include <string>
#include <utility>

#include "gui/month_window.h"
#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

// Whether the settings turn dragging on (fullform true); absent is off.
bool dragging_enabled();

// The day frame of any open month window under the screen point, or ""
// (outside every window, on a cell outside its month, on the bars).
std::string day_cell_at(int rootx, int rooty);

// The window and date of day frame `frame`, when it shows a day of its month.
std::optional<std::pair<MonthWindowPtr, Edate>> day_of_cell(const std::string& frame);

// `record`, shown on `from` in `window`, dropped on `to`: moved, or copied
// when `copy`. The same day changes nothing; a move the store refuses, or
// one that would leave the dates a calendar can hold, is said in a message
// over `window` and changes nothing either.
void drop_event(MonthWindow& window, const EventDataPtr& record, const Edate& from, const Edate& to, bool copy);

}  // namespace mobrin
