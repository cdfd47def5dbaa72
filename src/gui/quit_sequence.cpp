// The main window's close: offer to back up and save changed calendars,
// then ask whether to end the program. Control-s runs the first half alone.
#include <string>

#include "base/names.h"
#include "base/trace.h"
#include "gui/month_window.h"
#include "gui/quit_sequence.h"
#include "gui/shown_occurrences.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "store/save.h"
#include "store/queries.h"

namespace mobrin {

namespace {
int SaveDepth = 0;
bool QuitConfirmed = false;

struct SaveUnderWay {
  SaveUnderWay() { ++SaveDepth; }
  ~SaveUnderWay() { --SaveDepth; }
  SaveUnderWay(const SaveUnderWay&) = delete;
  SaveUnderWay& operator=(const SaveUnderWay&) = delete;
};
}  // namespace

bool save_under_way() { return SaveDepth > 0; }
bool quit_confirmed() { return QuitConfirmed; }
void clear_quit_confirmed() { QuitConfirmed = false; }

bool offer_backup_and_save(const std::string& parent) {
  if (!any_calendar_unsaved()) return false;
  SaveUnderWay busy;
  tk::Interp& in = tk::Interp::current();
  const std::string answer =
      tk::message_box(in, {.type = "yesno",
                           .icon = "question",
                           .title = "Verify " + std::string(PROGRAM) + " save",
                           .message = "Backup and save changed calendar files now?",
                           .parent = parent});
  if (answer == "yes") {
    trace("backup/save");
    // A failed backup has shown why; nothing is written then.
    if (backup_ics_files()) {
      generate_ics_files();
      // A save may have merged another program's changes into memory.
      forget_shown_occurrences();
      for (const auto& w : OpenMonthWindows) w->refill_display();
    }
  }
  return true;
}

void end_program() {
  QuitConfirmed = true;
  tk::Interp& in = tk::Interp::current();
  in.quit();
  // A modal dialog waits in its own event loop until its window goes; with
  // every other toplevel destroyed, each wait returns and the main loop
  // sees the quit.
  const tk::Obj children = in.call_obj({"winfo", "children", "."});
  const int count = std::stoi(in.call({"llength", children}));
  for (int i = 0; i < count; ++i) {
    const std::string w = in.call({"lindex", children, i});
    if (in.exists(w) && in.call({"winfo", "toplevel", w}) == w) in.try_call({"destroy", w});
  }
}

void save_now(const std::string& root) {
  if (!offer_backup_and_save(root)) trace("Nothing to save");
  tk::Interp& in = tk::Interp::current();
  if (in.exists(root)) tk::force_focus(in, root);
}

void quit_sequence(const std::string& root) {
  tk::Interp& in = tk::Interp::current();
  offer_backup_and_save(root);
  const std::string answer =
      tk::message_box(in, {.type = "okcancel",
                           .icon = "question",
                           .title = "Verify " + std::string(PROGRAM) + " exit",
                           .message = "Really quit " + std::string(PROGRAM) + " now?",
                           .parent = root});
  if (answer == "ok") {
    trace("exit");
    end_program();
    return;
  }
  tk::force_focus(in, root);
}

}  // namespace mobrin
