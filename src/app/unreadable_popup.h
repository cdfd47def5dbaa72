#pragma once
// The start-up question shown when some calendar files could not be read:
// open the program without them, or quit.
#include <string>
#include <vector>

#include "gui/tk/interp.h"
#include "store/load.h"

namespace mobrin {

// The popup's text: the words before the files, a line for each file and
// one for its line and reason in plain words, and the words after them.
struct UnreadableText {
  std::string before;
  std::vector<std::string> lines;
  std::string after;
};
UnreadableText unreadable_calendars_text(const std::vector<UnreadableCalendar>& files);

// The path of the popup's window while it is open.
inline constexpr const char* UNREADABLE_POPUP_PATH = ".mobrinUnreadable";

// Shows "Mobrin: Unreadable Calendars" over the (withdrawn) main window,
// the files in a list of a fixed height that scrolls, so that the popup
// fits the screen however many there are, with "Open without them" (the
// default, taken by Return) and "Quit". True to open without them; closing
// the window quits.
bool ask_open_without_unreadable(tk::Interp& interp, const std::vector<UnreadableCalendar>& files);

}  // namespace mobrin
