// The main window's close: offer to back up and save changed calendars,
// then ask whether to end the program.
#include "base/names.h"
#include "base/trace.h"
#include "gui/month_window.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "store/save.h"
#include "store/queries.h"

namespace mobrin {

void MonthWindow::onQuit() {
  tk::Interp& in = tk::Interp::current();
  if (any_calendar_unsaved()) {
    const std::string answer =
        tk::message_box(in, {.type = "yesno",
                             .icon = "question",
                             .title = "Verify " + std::string(PROGRAM) + " save",
                             .message = "Backup and save changed calendar files now?",
                             .parent = root});
    if (answer == "yes") {
      trace("backup/save");
      // A failed backup has shown why; nothing is written then.
      if (backup_ics_files()) {
        generate_ics_files();
        // A save may have merged another program's changes into memory.
        for (const auto& w : OpenMonthWindows) w->refill_display();
      }
    }
  }
  const std::string answer =
      tk::message_box(in, {.type = "okcancel",
                           .icon = "question",
                           .title = "Verify " + std::string(PROGRAM) + " exit",
                           .message = "Really quit " + std::string(PROGRAM) + " now?",
                           .parent = root});
  if (answer == "ok") {
    trace("exit");
    in.quit();
    return;
  }
  tk::force_focus(in, root);
}

}  // namespace mobrin
