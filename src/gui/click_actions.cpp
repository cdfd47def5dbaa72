// Click and key actions on day cells and event entries. Placeholders that
// write their trace lines until the actions and their dialogs are built.
#include "base/trace.h"
#include "gui/month_window.h"

namespace mobrin {

void MonthWindow::onLeftClick_Day__Create(int reldaynum) { trace("Got Day LeftClick", reldaynum); }

void MonthWindow::onLeftClick_DayNum__Select(int reldaynum) {
  trace("Got DayNum LeftClick", reldaynum);
}

void MonthWindow::onRightClick_Day__Paste(int reldaynum) { trace("Got Day RightClick", reldaynum); }

void MonthWindow::onLeftClick_Event__Edit(Edate, EventDataPtr, std::string) {
  trace("Got Event LeftClick");
}

void MonthWindow::onRightClick_Event__CutCopy(int, int, Edate, EventDataPtr, std::string) {
  trace("Got Event RightClick");
}

void MonthWindow::onReturn_Event__Update(std::string, EventDataPtr) { trace("Got Event Return"); }

}  // namespace mobrin
