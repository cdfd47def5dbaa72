#pragma once
// What the occurrence view could not show as written (events without a
// usable start, unknown zones, rules not read or stopped at a bound), told
// in the main window: one line, shown only while there is something to
// tell, that opens the whole list. Never a popup per event: a calendar
// may hold thousands.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/tk/command.h"
#include "store/view_notices.h"

namespace mobrin {

// The line's text for `notices`: "3 events in Work.ics could not be shown
// completely", or "... in 2 calendars ..."; empty when there are none.
std::string notices_summary(const std::vector<ViewNotice>& notices);

class ViewNoticesLine {
 public:
  // A button in `parent`, packed at its bottom ahead of `before` (so that
  // a full window squeezes the day grid, not the line) while notices are kept.
  ViewNoticesLine(const std::string& parent, const std::string& before);
  ViewNoticesLine(const ViewNoticesLine&) = delete;
  ViewNoticesLine& operator=(const ViewNoticesLine&) = delete;

  // Shows, updates or hides the line after the notices changed.
  void refresh();
  const std::string& path() const { return button_; }

 private:
  std::string parent_, before_, button_;
  std::uint64_t seen_ = ~std::uint64_t{0};
  tk::CommandScope commands_;
};

// Opens (or raises) the window titled "Mobrin: Not Shown Completely" that
// lists every notice, one a line, in a scrolled list of a fixed height.
void open_view_notices_window();

// The Tk path of that window.
inline constexpr const char* VIEW_NOTICES_WINDOW = ".viewnotices";

}  // namespace mobrin
