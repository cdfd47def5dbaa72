#include "gui/calendars_transfer.h"

#include <string>
#include <vector>

#include <tcl.h>

#include "base/names.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/calendars_window.h"
#include "gui/export_dialog.h"
#include "gui/import_dialog.h"
#include "gui/tk/interp.h"
#include "store/tables.h"

namespace mobrin {
namespace {

// The paths of Tk's open dialog: a Tcl list, empty when cancelled.
std::vector<std::string> chosen_files(const std::string& parent) {
  tk::Interp& in = tk::Interp::current();
  const tk::Obj picked = in.call_obj({"tk_getOpenFile", "-parent", parent, "-multiple", "1", "-title",
                                      std::string(PROGRAM) + ": Import", "-filetypes",
                                      "{{iCalendar files} {.ics .ICS}} {{All files} *}"});
  int count = 0;
  Tcl_Obj** items = nullptr;
  std::vector<std::string> paths;
  if (Tcl_ListObjGetElements(in.raw(), picked.get(), &count, &items) != TCL_OK) return paths;
  for (int i = 0; i < count; ++i) paths.push_back(tk::to_utf8(items[i]));
  return paths;
}

void import_from(const std::string& window) {
  const std::vector<std::string> paths = chosen_files(window);
  if (paths.empty()) return;
  std::vector<ImportSource> sources = read_import_files(window, paths);
  if (!sources.empty()) show_import_dialog(window, std::move(sources));
}

void export_all(const std::string& window) {
  std::vector<std::string> names;
  for (const auto& [name, calendar] : CalendarsTable) names.push_back(name);
  export_with_save_dialog(window, names);
}

}  // namespace

void add_calendars_transfer_buttons() {
  if (!Configs.has(setting::importexport) || !Configs.get(setting::importexport).truthy()) return;
  add_calendars_window_button("Import...", import_from);
  add_calendars_window_button("Export...", export_all);
}

}  // namespace mobrin
