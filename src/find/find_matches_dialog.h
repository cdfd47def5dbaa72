#pragma once
// The Find matches dialog: the header of one search and its matches, newest
// first, in a scrolled list; a pick moves the month window the search
// belongs to. Non-modal, a child window of that month window's toplevel;
// the object lives exactly as long as its toplevel. A snapshot: never
// refreshed.
#include <memory>
#include <string>
#include <vector>

#include "find/event_search.h"
#include "find/scrolled_matches_list.h"
#include "gui/dialog.h"
#include "gui/month_window.h"

namespace mobrin {

// The search a matches dialog shows: the text as typed and the mode's name.
struct SearchInfo {
  std::string text;
  std::string mode;
  // The lines name each event's summary (the matches carry them), with the
  // month in the locale's words under `localnames`.
  bool with_summaries = false;
};

class FindMatchesDialog : public Dialog {
 public:
  // Builds and shows the dialog and returns at once; the caller need keep
  // nothing. `matches` are in the order found (at least one). Throws
  // tk::TclError when Tk cannot build it (and then leaves no window behind).
  static std::weak_ptr<FindMatchesDialog> open(MonthWindow& monthwindow,
                                               std::vector<FindMatch> matches,
                                               const SearchInfo& searchinfo);

  // `root` (of Dialog) is the month window's toplevel, the parent.
  std::weak_ptr<MonthWindow> monthwindow;
  std::string header;  // the header label
  std::shared_ptr<ScrolledMatchesList> list;

 private:
  FindMatchesDialog(MonthWindow& window, std::vector<FindMatch> matches,
                    const SearchInfo& searchinfo);
};

}  // namespace mobrin
