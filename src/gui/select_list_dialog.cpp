/*
 * Shows one day's events in a modal window and hands the chosen one to the next dialog. The
 * constructor covers the whole use of it: it builds the widgets, then stays in run(). An event's
 * position ties everything together, as the list row, the entry in `records` and the two actions
 * share one index. Each action takes what it needs, closes this window and only then opens the
 * next dialog.
 */
#include "gui/select_list_dialog.h"

#include "base/names.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/add_event_dialog.h"
#include "gui/cut_copy_dialog.h"
#include "gui/edit_event_dialog.h"
#include "gui/shown_occurrences.h"
#include "gui/keyboard_setting.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "store/locale_settings.h"
#include "store/queries.h"

namespace mobrin {

// run() comes last because it returns only when the dialog is over, so everything it shows has to
// be built before.
SelectListDialog::SelectListDialog(MonthWindowPtr monthwindow, Edate clickdate)
    : Dialog(true), monthwindow_(std::move(monthwindow)), clickdate_(clickdate) {
  root = monthwindow_->root;
  make_widgets();
  run();
}

// The list's widgets die with the window; its commands go before it.
SelectListDialog::~SelectListDialog() { list.reset(); }

void SelectListDialog::make_widgets() {
  tk::Interp& in = tk::Interp::current();
  const Value& dialogbg = Configs.get(setting::eventdialogbg);
  make_toplevel(".", "daylist");  // belongs to the application, not to a month window
  in.call({"wm", "title", dialogwin, window_title("Select Event")});
  try_set_window_icon(dialogwin);
  trybgconfig(dialogwin, dialogbg);

  messagelabel = dialogwin + ".message";
  in.call({"label", messagelabel, "-text", "Select or create new event for " + shown_date(clickdate_, clickdate_.as_string()),
           "-background", "white"});
  in.call({"pack", messagelabel, "-side", "top"});
  trybgconfig(messagelabel, dialogbg);

  const std::string toolbar = dialogwin + ".toolbar";
  in.call({"frame", toolbar});
  in.call({"pack", toolbar, "-side", "bottom", "-fill", "x"});
  trybgconfig(toolbar, dialogbg);
  // Makes one toolbar button. The widget has to exist before the font, padding and border calls,
  // which work on its path.
  auto button = [&](const char* name, const char* text, const char* side,
                    std::function<void()> fn) {
    const std::string path = toolbar + "." + name;
    in.call({"button", path, "-text", text, "-command", add_command(std::move(fn))});
    in.call({"pack", path, "-side", side});
    tryfontconfig(path, Configs.get(setting::controlsfont));
    killbtnpaddingmacos(path);
    killbtnbordermacos(path, dialogbg);
  };
  button("create", "Create", "left", [this] { onCreate(); });
  button("cancel", "Cancel", "right", [this] { onCancel(); });

  // The day's events as its cell shows them, every one of them.
  const std::vector<Occurrence> shown = shown_on(clickdate_);
  const bool showtimes = shown_settings().showtimes;
  records.clear();
  std::vector<std::string> labels;
  std::vector<ListAction> left, right;
  // Row i of the list, records[i], left[i] and right[i] are the same event, so nothing may be
  // skipped or sorted in just one of them. The actions capture i by value because they run long
  // after this loop.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    records.push_back(shown[i].record);
    // ScrolledList shows texts as given, so the whole label is passed through fixTkBMP here,
    // prefix included.
    labels.push_back(fixTkBMP(shown_prefix(shown[i], showtimes) + records[i]->summary));
    left.push_back([this, i](const ListClick&) { onOpenItem(i); });
    right.push_back([this, i](const ListClick& click) { onActionsItem(i, click); });
  }
  // Packed after the message and the toolbar, so it sits between them and
  // takes any extra space.
  list = std::make_unique<ScrolledList>(labels, std::move(left), std::move(right), dialogwin, "top");
  in.call({list->listbox, "configure", "-width", 60, "-borderwidth", 2, "-relief", "raised"});
  trybgconfig(list->listbox, Configs.get(setting::daysbg));
  tryfontconfig(list->listbox, Configs.get(setting::daysfont));
  in.call({list->frame, "configure", "-borderwidth", 5, "-background", "black"});
  // Colours are set by row number, so the rows must already be in the listbox.
  for (std::size_t i = 0; i < records.size(); ++i)
    MonthWindow::colorize_listitem(list->listbox, static_cast<int>(i), records[i]->category,
                                   records[i]->calendar);
  bind_dialog_keys(toolbar + ".create", [this] { onCancel(); });
  // An empty day skips this block: there is no row 0 to activate and nothing for Return to open.
  if (keyboard_enabled() && !records.empty()) {
    // The arrows move in the list; Return opens the active event.
    in.call({"bind", list->listbox, "<Return>", add_binding(
                                                     [this](tk::Call& c) {
                                                       c.stop = true;
                                                       // "active" is the row the arrow keys have reached.
                                                       // Its number is checked against `records` before it
                                                       // is used as an index.
                                                       const int index = std::stoi(tk::Interp::current().call(
                                                           {list->listbox, "index", "active"}));
                                                       if (index >= 0 && index < static_cast<int>(records.size()))
                                                         onOpenItem(static_cast<std::size_t>(index));
                                                     },
                                                     {})});
    // Activating sets where the arrow keys start from, and selecting makes that row stand out; Tk
    // keeps the two apart, so both are needed.
    in.call({list->listbox, "activate", 0});
    in.call({list->listbox, "selection", "set", 0});
    // Runs once Tk is idle, when the window may already be closed. It therefore holds a copy of
    // the path, not `this`, and checks that the widget still exists.
    tk::after_idle([box = list->listbox](tk::Call&) {
      tk::Interp& tin = tk::Interp::current();
      if (tin.exists(box)) tin.try_call({"focus", box});
    });
  }
}

// update() handles the events that are waiting, so other code may run in here. Callers fetch the
// record they need before calling it.
void SelectListDialog::close_for_next() {
  destroy();
  tk::Interp::current().update();
}

void SelectListDialog::onCreate() {
  close_for_next();
  // The month window is the parent, since this dialog's own window is gone by now. The new dialog
  // is a local object, so its whole life falls within this call.
  AddEventDialog create(monthwindow_->root, clickdate_);
}

void SelectListDialog::onCancel() { destroy(); }

void SelectListDialog::onOpenItem(std::size_t index) {
  // Taken before the list closes; at() throws on an index out of range, in which case the window
  // stays open.
  const EventDataPtr record = records.at(index);
  close_for_next();
  EditEventDialog edit(monthwindow_->root, clickdate_, record->calendar, record);
}

void SelectListDialog::onActionsItem(std::size_t index, const ListClick& click) {
  const EventDataPtr record = records.at(index);
  close_for_next();
  // Screen coordinates are passed on because a position within the listbox means nothing once its
  // window is closed.
  CutCopyDialog actions(monthwindow_, click.rootx, click.rooty, clickdate_, record);
}

}  // namespace mobrin
