#include "app/main_window.h"

#include "find/find_inputs_dialog.h"
#include "gui/month_window.h"
#include "gui/tk/interp.h"

namespace mobrin {

// The main month window takes over Tk's "." and its close button, which runs
// the quit sequence (save questions, then the exit question).
void build_main_window(const ViewDateManager* start) {
  MonthWindow::find_opener = open_find_dialog;
  MonthWindow::create(".", start);
}

void release_main_window() {
  close_all_month_windows();
  // Windows still open over the main window (Find dialogs) go while the
  // interpreter lives, so the objects kept for them are released normally.
  if (tk::Interp::exists()) tk::Interp::current().try_call({"destroy", "."});
}

}  // namespace mobrin
