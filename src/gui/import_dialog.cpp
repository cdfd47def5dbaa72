/*
 * Shows the events of files already read and writes them into one chosen calendar. The constructor
 * builds the window and then runs it, so the whole exchange, button presses included, happens
 * before it returns. onImport leaves its result in `imported` and `outcome`, which
 * show_import_dialog copies out before the dialog goes. read_import_files is the step before: it
 * turns paths into sources, or into an empty list when one of them fails.
 */
#include "gui/import_dialog.h"

#include <utility>

#include "base/names.h"
#include "base/trace.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/styling.h"
#include "gui/tk/message_box.h"
#include "store/new_event_calendar.h"
#include "store/queries.h"
#include "store/store_error.h"
#include "store/tables.h"

namespace mobrin {
namespace {

// One line of the list, its parts set apart by two blanks. An event without a time has its summary
// straight after the date, and one without a date gets a placeholder, so that no line starts
// blank.
std::string row_text(const ImportRow& row) {
  std::string text = row.date.empty() ? std::string("(no date)") : row.date;
  if (!row.time.empty()) text += "  " + row.time;
  text += "  ";
  if (row.cancels) text += "Cancelled: ";
  text += row.summary;
  return fixTkBMP(text);
}

std::string file_names(const std::vector<ImportSource>& sources) {
  std::string names;
  for (const ImportSource& s : sources) {
    if (!names.empty()) names += ", ";
    names += s.path;
  }
  return names;
}

}  // namespace

ImportDialog::ImportDialog(const std::string& parent, std::vector<ImportSource> sources)
    : sources_(std::move(sources)) {
  tk::Interp& in = tk::Interp::current();
  // Made transient only for a window that shows: one for a withdrawn
  // window (the command line's import, before the month window) would be
  // hidden with it.
  if (in.call({"wm", "state", in.call({"winfo", "toplevel", parent})}) != "withdrawn") root = parent;
  make_toplevel(parent, "import");
  try_set_window_icon(dialogwin);
  in.call({"wm", "title", dialogwin, std::string(PROGRAM) + ": Import"});
  trybgconfig(dialogwin, Configs.get(setting::eventdialogbg));
  // The controls are packed before the list: Tk's packer gives space in packing order, so in a
  // window made too small the list shrinks before the buttons do.
  make_controls();
  make_list();
  bind_dialog_keys(importbutton, [this] { onCancel(); });
  in.call({"focus", importbutton});
  // Blocks until the dialog is closed, so everything the callbacks use must be set up above.
  run();
}

ImportDialog::~ImportDialog() {
  // Without an interpreter the variable is let go without running its destructor, as there is no
  // Tcl left for it to work on.
  if (!tk::Interp::exists()) (void)calendarvar_.release();
}

void ImportDialog::make_list() {
  tk::Interp& in = tk::Interp::current();
  const std::vector<ImportRow> rows = import_rows(sources_);
  const std::string head = dialogwin + ".head";
  in.call({"label", head, "-anchor", "w", "-justify", "left", "-text",
           fixTkBMP(std::to_string(rows.size()) + (rows.size() == 1 ? " event from " : " events from ") +
                    file_names(sources_))});
  in.call({"pack", head, "-side", "top", "-fill", "x"});
  const std::string frame = dialogwin + ".events";
  in.call({"frame", frame});
  in.call({"pack", frame, "-side", "top", "-expand", "yes", "-fill", "both"});
  list = frame + ".list";
  const std::string bar = frame + ".bar";
  // The list and the scrollbar name each other: the list reports its view to the bar, and the bar
  // scrolls the list through yview. The bar's path is therefore fixed before either is made.
  in.call({"listbox", list, "-width", 60, "-height", 12, "-activestyle", "none", "-yscrollcommand",
           tk::list_obj({bar, "set"})});
  in.call({"scrollbar", bar, "-orient", "vertical", "-command", tk::list_obj({list, "yview"})});
  // Packed before the list, so that the bar keeps its width when the window is narrow.
  in.call({"pack", bar, "-side", "right", "-fill", "y"});
  in.call({"pack", list, "-side", "left", "-expand", "yes", "-fill", "both"});
  tryfontconfig(list, Configs.get(setting::eventdialogfont));
  // One insert for all rows: an export of years holds thousands.
  tk::Words words{list, "insert", "end"};
  // Three words for the command itself and one for each row.
  words.reserve(rows.size() + 3);
  for (const ImportRow& row : rows) words.emplace_back(row_text(row));
  in.call(words);
}

void ImportDialog::make_controls() {
  tk::Interp& in = tk::Interp::current();
  const std::string bottom = dialogwin + ".bottom";
  in.call({"frame", bottom, "-relief", "ridge"});
  in.call({"pack", bottom, "-side", "bottom", "-fill", "x"});
  trybgconfig(bottom, Configs.get(setting::eventdialogbg));

  status = dialogwin + ".status";
  in.call({"label", status, "-anchor", "w", "-text", ""});
  // Packed to the bottom after the button row, so it sits just above it.
  in.call({"pack", status, "-side", "bottom", "-fill", "x"});

  const std::vector<std::string> names = calendar_names();
  const auto preferred = preferred_new_event_calendar(names);
  calendarvar_ = std::make_unique<tk::Variable>(in, preferred ? *preferred : std::string());
  const std::string label = bottom + ".calendarlabel";
  in.call({"label", label, "-text", "Calendar:"});
  in.call({"pack", label, "-side", "left"});
  calendarmenu = bottom + ".calendar";
  // tk_optionMenu ties the menu to the Tcl variable by name. The choice is read back from
  // calendarvar_ in onImport, with no callback on the menu.
  tk::Words words{"tk_optionMenu", calendarmenu, calendarvar_->name()};
  for (const std::string& name : names) words.emplace_back(name);
  // tk_optionMenu needs at least one value, so an empty one stands in; Import is disabled below in
  // that case.
  if (names.empty()) words.emplace_back("");
  in.call(words);
  in.call({"pack", calendarmenu, "-side", "left"});
  tryfontconfig(calendarmenu, Configs.get(setting::eventdialogfont));

  cancelbutton = bottom + ".cancel";
  importbutton = bottom + ".import";
  in.call({"button", cancelbutton, "-text", "Cancel", "-command", add_command([this] { onCancel(); })});
  in.call({"button", importbutton, "-text", "Import", "-command", add_command([this] { onImport(); })});
  // Packing from the right puts Cancel at the right edge and Import to its left.
  for (const std::string& b : {cancelbutton, importbutton}) {
    in.call({"pack", b, "-side", "right"});
    tryfontconfig(b, Configs.get(setting::controlsfont));
    killbtnpaddingmacos(b);
  }
  if (names.empty()) {
    in.call({status, "configure", "-text", "There is no calendar to import into."});
    in.call({importbutton, "configure", "-state", "disabled"});
  }
}

void ImportDialog::onImport() {
  tk::Interp& in = tk::Interp::current();
  if (!is_open()) return;
  if (imported) {  // the button now reads Close
    destroy();
    return;
  }
  const std::string calendar = calendarvar_->get();
  // Looked up at the press and not when the menu was built, so a calendar no longer in the table
  // gets a message instead of an import.
  if (!CalendarsTable.contains(calendar)) {
    in.call({status, "configure", "-text", fixTkBMP("No calendar named " + calendar + " is open.")});
    return;
  }
  // `outcome` is stored also when the write fails. `imported` then stays false and the controls
  // stay enabled, so the user can press Import again or choose another calendar.
  outcome = import_into_calendar(calendar, sources_);
  if (!outcome.written) {
    in.call({status, "configure", "-text", "Nothing was imported: " + calendar + " could not be written."});
    return;
  }
  // From here on the same button closes the dialog, through the test at the top, and the sources
  // cannot be imported a second time.
  imported = true;
  trace("Imported into", calendar + ":", import_summary(outcome.counts));
  in.call({status, "configure", "-text", import_summary(outcome.counts)});
  in.call({importbutton, "configure", "-text", "Close"});
  // The calendar is already written, so there is nothing left to cancel.
  in.call({cancelbutton, "configure", "-state", "disabled"});
  in.call({calendarmenu, "configure", "-state", "disabled"});
}

void ImportDialog::onCancel() { destroy(); }

ImportDialogResult show_import_dialog(const std::string& parent, std::vector<ImportSource> sources) {
  const ImportDialog dialog(parent, std::move(sources));
  return {dialog.imported, dialog.outcome};
}

std::vector<ImportSource> read_import_files(const std::string& parent, const std::vector<std::string>& paths) {
  std::vector<ImportSource> sources;
  for (const std::string& path : paths) {
    try {
      sources.push_back(read_import_source(path));
    } catch (const std::exception& e) {
      const ErrorDetails d = error_details(e);
      console_err("mobrin: cannot import " + path + ": " + d.message);
      tk::message_box(tk::Interp::current(),
                      {.type = "ok",
                       .icon = "error",
                       .title = std::string(PROGRAM) + ": Import",
                       .message = fixTkBMP("Cannot import this file:\n" + path + "\n\n" + d.message +
                                           "\n\nNothing was imported."),
                       .parent = parent});
      // All or nothing: with three paths and the second unreadable, the first source is dropped
      // and the third is not tried. An empty `paths` gives the same empty result, but without a
      // box.
      return {};
    }
  }
  return sources;
}

}  // namespace mobrin
