/*
 * Puts Import and Export buttons on the Calendars window when the setting allows it. Import leads
 * from Tk's file picker through read_import_files to the import dialog, and stops early when a
 * step yields nothing. Export opens the range dialog directly.
 */
#include "gui/calendars_transfer.h"

#include <string>
#include <vector>

#include <tcl.h>

#include "base/names.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/calendars_window.h"
#include "gui/export_range_dialog.h"
#include "gui/file_dialog_folder.h"
#include "gui/import_dialog.h"
#include "gui/tk/interp.h"

namespace mobrin {
namespace {

// The paths of Tk's open dialog: a Tcl list, empty when cancelled.
std::vector<std::string> chosen_files(const std::string& parent) {
  tk::Interp& in = tk::Interp::current();
  // Apart from the Import dialog's own title, which follows it.
  tk::Words words = {"tk_getOpenFile", "-parent", parent, "-multiple", "1", "-title",
                     std::string(PROGRAM) + ": Import from file", "-filetypes",
                     "{{iCalendar files} {.ics .ICS}} {{All files} *}"};
  // The option is left out altogether when there is no folder to start in.
  if (const std::string folder = file_dialog_start_folder(); !folder.empty()) {
    words.emplace_back("-initialdir");
    words.emplace_back(folder);
  }
  // The result stays a Tcl object and is split by Tcl's own list rules, so paths with spaces or
  // braces come through whole. The items belong to that list, so picked must outlive the loop that
  // copies them.
  const tk::Obj picked = in.call_obj(words);
  int count = 0;
  Tcl_Obj** items = nullptr;
  std::vector<std::string> paths;
  if (Tcl_ListObjGetElements(in.raw(), picked.get(), &count, &items) != TCL_OK) return paths;
  for (int i = 0; i < count; ++i) paths.push_back(tk::to_utf8(items[i]));
  // The first path stands for the whole pick; a cancelled dialog remembers nothing.
  if (!paths.empty()) remember_file_dialog_pick(paths.front());
  return paths;
}

void import_from(const std::string& window) {
  const std::vector<std::string> paths = chosen_files(window);
  if (paths.empty()) return;
  std::vector<ImportSource> sources = read_import_files(window, paths);
  if (!sources.empty()) show_import_dialog(window, std::move(sources));
}

// The export dialog, starting from the calendar of the selected row.
void export_from(const std::string& window) {
  std::optional<std::string> selected;
  // The selection counts only if the current Calendars window is the one whose button was pressed;
  // otherwise the export dialog gets no calendar.
  if (const auto calendars = CalendarsWindow::current(); calendars && calendars->dialogwin == window)
    selected = calendars->selected();
  show_export_range_dialog(window, selected);
}

}  // namespace

void add_calendars_transfer_buttons() {
  // A missing setting counts as off, and has() is asked before get() reads it.
  if (!Configs.has(setting::importexport) || !Configs.get(setting::importexport).truthy()) return;
  add_calendars_window_button("Import...", import_from);
  add_calendars_window_button("Export...", export_from);
}

}  // namespace mobrin
