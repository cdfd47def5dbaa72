/*
 * Asks for a calendar and two optional dates, then passes them to the save dialog. The constructor
 * builds the rows, buttons and bindings and ends in run(), so the outcome has to be in `written`
 * by the time construction is over. The chosen calendar is held as an index into keys_, which the
 * menu entries follow in the same order. Date text is read only on export, and bad dates, a
 * calendar that is gone or an unfinished save leave the window open for another try.
 */
#include "gui/export_range_dialog.h"

#include <algorithm>

#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/export_dialog.h"
#include "gui/styling.h"
#include "gui/tk/message_box.h"
#include "store/calendar_properties.h"
#include "store/export_range_entry.h"
#include "store/queries.h"
#include "store/tables.h"

namespace mobrin {
namespace {

// The menu's labels: "All calendars", then each calendar's shown name, with
// its file name added where a name would be there twice.
std::vector<std::string> calendar_labels(const std::vector<std::string>& keys) {
  std::vector<std::string> labels;
  for (const std::string& key : keys) {
    if (key.empty()) {
      labels.emplace_back(ALL_CALENDARS_LABEL);
      continue;
    }
    const std::string name = calendar_shown_name(key);
    // The count includes the key itself, so more than 1 means a clash. Two calendars both shown as
    // "Work" under keys a and b become "Work (a)" and "Work (b)". The empty key counts under the
    // "All calendars" label, so a calendar shown by that name gets its key added too.
    const bool twice = std::count_if(keys.begin(), keys.end(), [&](const std::string& other) {
                         return other.empty() ? name == ALL_CALENDARS_LABEL : calendar_shown_name(other) == name;
                       }) > 1;
    labels.push_back(fixTkBMP(twice ? name + " (" + key + ")" : name));
  }
  return labels;
}

}  // namespace

ExportRangeDialog::ExportRangeDialog(const std::string& parent, const std::optional<std::string>& preselected) {
  tk::Interp& in = tk::Interp::current();
  root = parent;
  make_toplevel(parent, "export");
  in.call({"wm", "title", dialogwin, EXPORT_DIALOG_TITLE});
  try_set_window_icon(dialogwin);
  const Value& bg = Configs.get(setting::eventdialogbg);
  trybgconfig(dialogwin, bg);

  const std::string form = dialogwin + ".form";
  in.call({"frame", form});
  in.call({"pack", form, "-side", "top", "-fill", "both", "-expand", "yes", "-padx", 8, "-pady", 4});
  trybgconfig(form, bg);
  make_calendar_row(form, preselected);
  // Fills in fromentry, as the next call does toentry; the Return bindings and the focus below
  // need both paths.
  make_date_row(form, 1, "From:", fromentry);
  make_date_row(form, 2, "To:", toentry);
  const std::string hint = form + ".hint";
  in.call({"label", hint, "-text", "Dates as month/day/year or year-month-day; blank for no limit.", "-anchor", "w"});
  in.call({"grid", hint, "-row", 3, "-column", 0, "-columnspan", 2, "-sticky", "w", "-pady", 2});
  trybgconfig(hint, bg);

  const std::string toolbar = dialogwin + ".toolbar";
  in.call({"frame", toolbar});
  in.call({"pack", toolbar, "-side", "bottom", "-fill", "x"});
  trybgconfig(toolbar, bg);
  exportbutton = toolbar + ".export";
  cancelbutton = toolbar + ".cancel";
  in.call({"button", exportbutton, "-text", "Export...", "-command", add_command([this] { onExport(); })});
  in.call({"button", cancelbutton, "-text", "Cancel", "-command", add_command([this] { onCancel(); })});
  in.call({"pack", exportbutton, "-side", "left", "-padx", 8, "-pady", 4});
  in.call({"pack", cancelbutton, "-side", "right", "-padx", 8, "-pady", 4});
  for (const std::string& b : {exportbutton, cancelbutton}) {
    tryfontconfig(b, Configs.get(setting::controlsfont));
    killbtnpaddingmacos(b);
  }
  // Return in a date field exports and Escape cancels, whatever the keyboard setting.
  for (const std::string& entry : {fromentry, toentry})
    in.call({"bind", entry, "<Return>", add_command([this] { onExport(); })});
  in.call({"bind", dialogwin, "<Escape>", add_command([this] { onCancel(); })});
  in.try_call({"focus", fromentry});
  run();
}

ExportRangeDialog::~ExportRangeDialog() {
  // The variable belongs to the interpreter. When that is already gone, ownership is dropped
  // without running the variable's destructor.
  if (!tk::Interp::exists()) (void)calendarvar_.release();
}

void ExportRangeDialog::make_calendar_row(const std::string& form, const std::optional<std::string>& preselected) {
  tk::Interp& in = tk::Interp::current();
  // The empty key in place 0 stands for all calendars, so keys_, the labels and the menu entries
  // share one index. With calendars a and b and b preselected, keys_ is {"", a, b} and chosen_
  // becomes 2. A preselected name that is not found leaves chosen_ as it was.
  keys_ = {""};
  for (const std::string& key : calendar_names()) {
    keys_.push_back(key);
    if (preselected && key == *preselected) chosen_ = keys_.size() - 1;
  }
  const std::vector<std::string> labels = calendar_labels(keys_);
  // Starts with the chosen entry's label, which is also that radiobutton's -value, so the menu
  // opens with it marked. Equal labels would be marked together, which is why calendar_labels
  // tells them apart.
  calendarvar_ = std::make_unique<tk::Variable>(in, labels[chosen_]);

  const std::string label = form + ".calendarlabel";
  in.call({"label", label, "-text", "Calendar:", "-anchor", "w"});
  in.call({"grid", label, "-row", 0, "-column", 0, "-sticky", "w", "-pady", 2});
  trybgconfig(label, Configs.get(setting::eventdialogbg));
  calendarmenu = form + ".calendar";
  const std::string menu = calendarmenu + ".menu";
  in.call({"menubutton", calendarmenu, "-textvariable", calendarvar_->name(), "-indicatoron", 1, "-menu", menu,
           "-relief", "raised", "-highlightthickness", 1, "-anchor", "w", "-direction", "flush"});
  in.call({"menu", menu, "-tearoff", 0});
  // The pick is kept by its place in the menu: a shown name is only a label.
  const std::string pick = add_command(tk::Callback([this](tk::Call& c) {
    const int index = c.arg_int(0);
    // An index outside keys_ is ignored and the earlier choice stands.
    if (index >= 0 && static_cast<std::size_t>(index) < keys_.size()) chosen_ = static_cast<std::size_t>(index);
  }));
  // Each entry's command is a two-word list, the callback and its index, so the third entry calls
  // it with 2.
  for (std::size_t i = 0; i < labels.size(); ++i)
    in.call({menu, "add", "radiobutton", "-label", labels[i], "-variable", calendarvar_->name(), "-value", labels[i],
             "-command", tk::list_obj({pick, std::to_string(i)})});
  in.call({"grid", calendarmenu, "-row", 0, "-column", 1, "-sticky", "we", "-pady", 2});
  tryfontconfig(calendarmenu, Configs.get(setting::eventdialogfont));
}

// The row number also names the widgets: row 1 makes .l1 and .from, any other row takes .to. The
// entry's path goes back through `entry`.
void ExportRangeDialog::make_date_row(const std::string& form, int row, const char* text, std::string& entry) {
  tk::Interp& in = tk::Interp::current();
  const std::string label = form + ".l" + std::to_string(row);
  in.call({"label", label, "-text", text, "-anchor", "w"});
  in.call({"grid", label, "-row", row, "-column", 0, "-sticky", "w", "-pady", 2});
  trybgconfig(label, Configs.get(setting::eventdialogbg));
  entry = form + (row == 1 ? ".from" : ".to");
  in.call({"entry", entry, "-width", 14});
  in.call({"grid", entry, "-row", row, "-column", 1, "-sticky", "w", "-pady", 2});
  trybgconfig(entry, Configs.get(setting::eventdialoginpbg));
  tryfontconfig(entry, Configs.get(setting::eventdialogfont));
}

void ExportRangeDialog::report(const std::string& message) {
  tk::message_box(tk::Interp::current(),
                  {.type = "ok", .icon = "error", .title = EXPORT_DIALOG_TITLE, .message = message, .parent = dialogwin});
}

// Checks the dates first, then the calendar, and opens the save dialog only when both hold. Each
// early return keeps the window and what was typed in it.
void ExportRangeDialog::onExport() {
  tk::Interp& in = tk::Interp::current();
  if (!is_open()) return;
  const ExportRangeEntry entry = read_export_range(in.call({fromentry, "get"}), in.call({toentry, "get"}));
  if (!entry.range) {
    report(entry.field + ": " + entry.problem + ".");
    // The window may have been closed while the error box was up, so it is checked again before
    // the focus moves to the field at fault.
    if (is_open()) in.try_call({"focus", entry.field == "From" ? fromentry : toentry});
    return;
  }
  std::vector<std::string> calendars;
  if (const std::string& key = keys_.at(chosen_); key.empty()) {
    // The names are read anew here, so "All calendars" means those loaded now and not those listed
    // when the menu was built.
    calendars = calendar_names();
  } else if (CalendarsTable.contains(key)) {
    calendars = {key};
  } else {
    report(fixTkBMP("The calendar \"" + key + "\" is no longer there."));
    return;
  }
  const std::string path = export_with_save_dialog(dialogwin, calendars, entry.range);
  if (path.empty() || !is_open()) return;  // cancelled or failed (and said so): the choices stay
  // Stored before the window is destroyed, as show_export_range_dialog reads it once the dialog
  // has ended.
  written = path;
  destroy();
}

// Leaves `written` untouched, so no path is reported.
void ExportRangeDialog::onCancel() { destroy(); }

std::string show_export_range_dialog(const std::string& parent, const std::optional<std::string>& preselected) {
  // The dialog's whole life at the screen passes inside this constructor call; the next line only
  // collects the result.
  const ExportRangeDialog dialog(parent, preselected);
  return dialog.written;
}

}  // namespace mobrin
