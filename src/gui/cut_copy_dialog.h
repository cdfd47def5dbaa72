#pragma once
// The event actions popup that a right click on an event opens at the
// pointer: Copy, Cut, Open (View/Edit) or Cancel. Modal; Open closes the
// popup and clears the click guard before it opens the View/Edit dialog.
#include <string>

#include "gui/dialog.h"
#include "gui/month_window.h"
#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

class CutCopyDialog : public Dialog {
 public:
  // Builds the popup for the stored record `icsdata` of `edate`, with its
  // top-left corner at the screen point (rootx, rooty) of the right click,
  // and runs it until it closes (after Open, until View/Edit has closed too).
  CutCopyDialog(MonthWindowPtr monthwindow, int rootx, int rooty, Edate edate,
                EventDataPtr icsdata);

  std::string actionbutton;  // the "Action" menubutton
  std::string actionmenu;    // its menu: Copy, Cut, -, Open, -, Cancel
  std::string messagelabel;

  void onCopy();
  void onCut();
  void onOpen();
  void onCancel();

 private:
  void make_widgets(int rootx, int rooty);

  MonthWindowPtr monthwindow_;
  Edate edate_;
  EventDataPtr icsdata_;
};

}  // namespace mobrin
