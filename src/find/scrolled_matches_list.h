#pragma once
// The list of a matches dialog: a listbox with a vertical and, optionally, a
// horizontal scrollbar in a frame. Picking a line moves the month window to
// that line's date and raises it. Owned by its dialog; it never keeps the
// month window alive, and a pick after that window is gone does nothing.
#include <memory>
#include <string>
#include <vector>

#include "base/value.h"
#include "gui/month_window.h"
#include "gui/tk/command.h"

namespace mobrin {

class ScrolledMatchesList : public std::enable_shared_from_this<ScrolledMatchesList> {
 public:
  // Builds the frame in `parent`, packed expanding both ways. `gototxts[i]`
  // is the date text of `listtxts[i]`. An empty `listfont` leaves the
  // listbox font alone; one Tk rejects is reported and replaced by the
  // default. Throws tk::TclError when Tk cannot make the widgets.
  ~ScrolledMatchesList();
  ScrolledMatchesList(const ScrolledMatchesList&) = delete;
  ScrolledMatchesList& operator=(const ScrolledMatchesList&) = delete;

  static std::shared_ptr<ScrolledMatchesList> create(const std::string& parent,
                                                     const MonthWindowPtr& monthwindow,
                                                     const std::vector<std::string>& listtxts,
                                                     std::vector<std::string> gototxts,
                                                     bool horizscroll, const Value& listfont);

  std::string frame;
  std::string listbox;
  std::vector<std::string> gototxts;
  std::weak_ptr<MonthWindow> monthwindow;

  // The selection binding: the line nearest to listbox position `y`.
  void onListSelect(int y);
  // Goes to the match at list index `index` (the last for one past it).
  void onListPick(int index);

 private:
  ScrolledMatchesList();
  void build(const std::string& parent, const std::vector<std::string>& listtxts,
             bool horizscroll, const Value& listfont);

  std::unique_ptr<tk::CommandScope> commands_;
};

}  // namespace mobrin
