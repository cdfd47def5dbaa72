#pragma once
// The start-up question shown when some calendar files could not be read:
// open the program without them, or quit.
#include <string>
#include <vector>

#include "gui/tk/interp.h"
#include "store/load.h"

namespace mobrin {

// The popup's text: each file with its line and the reason in plain words.
std::string unreadable_calendars_text(const std::vector<UnreadableCalendar>& files);

// Shows "Mobrin: Unreadable Calendars" over the (withdrawn) main window with
// "Open without them" (the default, taken by Return) and "Quit". True to
// open without them.
bool ask_open_without_unreadable(tk::Interp& interp, const std::vector<UnreadableCalendar>& files);

}  // namespace mobrin
