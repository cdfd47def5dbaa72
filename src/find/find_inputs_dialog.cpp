/*
 * Builds the Find dialog and runs its searches. The constructor makes the toplevel, then the
 * toolbar and the inputs, and only then binds keys and sets the focus, because those steps use
 * widget paths made before them. The Search button and Return both lead to onSearch, which reads
 * the entry and the menu's variable, searches the events and opens either a message box or the
 * matches dialog. The month window is held weakly, so an open dialog does not keep it alive.
 */
#include "find/find_inputs_dialog.h"

#include <stdexcept>

#include "base/names.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "find/event_search.h"
#include "find/find_matches_dialog.h"
#include "find/match_texts.h"
#include "gui/shown_occurrences.h"
#include "gui/styling.h"
#include "gui/tk/message_box.h"

namespace mobrin {

FindInputsDialog::FindInputsDialog(MonthWindow& window) : Dialog(false) {
  tk::Interp& in = tk::Interp::current();
  // Needs a window owned by a shared_ptr: otherwise this pointer is empty and onSearch returns
  // without searching.
  monthwindow = window.weak_from_this();
  root = window.root;
  make_toplevel(window.root, "findinputs");
  try_set_window_icon(dialogwin);
  in.call({"wm", "title", dialogwin, window_title("Find: Inputs")});
  trybgconfig(dialogwin, Configs.get(setting::eventdialogbg));
  make_toolbar();
  // Return runs the search whichever widget of the dialog has the focus.
  in.call({"bind", dialogwin, "<Return>", add_command([this] { onSearch(); })});
  make_inputs();
  bind_dialog_keys(dialogwin + ".toolbar.search", [this] { onCancel(); });
  in.call({"focus", searchfor});
  run();
}

// release() gives up the variable without deleting it, so its destructor never runs once the
// interpreter is gone.
FindInputsDialog::~FindInputsDialog() {
  // A dialog still open at the end of the process outlives the interpreter.
  if (!tk::Interp::exists()) (void)modevar.release();
}

// The result goes empty when the dialog is destroyed, so callers must lock it before use.
std::weak_ptr<FindInputsDialog> FindInputsDialog::open(MonthWindow& monthwindow) {
  std::shared_ptr<FindInputsDialog> dialog(new FindInputsDialog(monthwindow));
  // Ownership ends with the toplevel, however it is closed.
  keep_open(dialog);
  return dialog;
}

void FindInputsDialog::make_toolbar() {
  tk::Interp& in = tk::Interp::current();
  const std::string toolbar = dialogwin + ".toolbar";
  in.call({"frame", toolbar, "-relief", "ridge"});
  // Packed before the inputs, so Tk gives the toolbar its space first and the buttons stay visible
  // in a shrunken window.
  in.call({"pack", toolbar, "-side", "bottom", "-fill", "x"});
  trybgconfig(toolbar, Configs.get(setting::eventdialogbg));
  struct Spec {
    // Last part of the button's widget path; the constructor passes the "search" path to
    // bind_dialog_keys, so the two must agree.
    const char* name;
    const char* text;
    const char* side;
    void (FindInputsDialog::*action)();
  };
  const Spec specs[] = {{"search", "Search", "left", &FindInputsDialog::onSearch},
                        {"cancel", "Cancel", "right", &FindInputsDialog::onCancel}};
  for (const Spec& s : specs) {
    const std::string button = toolbar + "." + s.name;
    // The action is copied into the command because `s` refers to a local array that is gone when
    // the button is pressed.
    in.call({"button", button, "-text", s.text, "-command",
             add_command([this, action = s.action] { (this->*action)(); })});
    in.call({"pack", button, "-side", s.side});
    tryfontconfig(button, Configs.get(setting::controlsfont));
    killbtnpaddingmacos(button);
    killbtnbordermacos(button, Configs.get(setting::eventdialogbg));
  }
}

void FindInputsDialog::make_inputs() {
  tk::Interp& in = tk::Interp::current();
  const std::string inputs = dialogwin + ".inputs";
  in.call({"frame", inputs, "-relief", "ridge", "-borderwidth", 2});
  in.call({"pack", inputs, "-side", "top", "-expand", "yes", "-fill", "both"});
  trybgconfig(inputs, Configs.get(setting::eventdialogbg));
  // Extra width goes to the inputs in column 1, while the labels keep theirs.
  in.call({"grid", "columnconfigure", inputs, 1, "-weight", 1});

  const char* const labels[] = {"Text to find:", "Field to search:"};
  for (int row = 0; row < 2; ++row) {
    const std::string label = inputs + ".label" + std::to_string(row);
    in.call({"label", label, "-text", labels[row], "-relief", "ridge"});
    in.call({"grid", label, "-row", row, "-column", 0, "-padx", 2, "-sticky", "nsew"});
  }

  searchfor = inputs + ".text";
  in.call({"entry", searchfor, "-width", 30});
  in.call({"grid", searchfor, "-row", 0, "-column", 1, "-sticky", "nsew"});

  const std::string menu = inputs + ".mode";
  // tk_optionMenu is tied to a variable by name, so the variable is made first and kept in a
  // member for onSearch to read.
  modevar = std::make_unique<tk::Variable>(in, "All");
  tk::Words words{"tk_optionMenu", menu, modevar->name()};
  // The entries come from the array find_mode_from_name searches, so each choice maps back:
  // "Category", at index 2, gives FindMode::Category.
  for (const char* name : FIND_MODE_NAMES) words.emplace_back(name);
  in.call(words);
  in.call({"grid", menu, "-row", 1, "-column", 1, "-sticky", "nsew"});

  for (const std::string& w : {searchfor, menu}) {
    trybgconfig(w, Configs.get(setting::eventdialoginpbg));
    tryfgconfig(w, Configs.get(setting::eventdialogfg));
    tryfontconfig(w, Configs.get(setting::eventdialogfont));
  }
  // The insertion cursor takes the text colour; only the entry has this option, hence its place
  // outside the loop.
  try_option(searchfor, "-insertbackground", Configs.get(setting::eventdialogfg), Value(FG_DEFAULT),
             "fg color");
}

void FindInputsDialog::onSearch() {
  tk::Interp& in = tk::Interp::current();
  // Once the toplevel is gone the entry no longer exists, and asking for its text would fail.
  if (!is_open()) return;
  // Taken as typed, spaces included; an empty text matches every event that is not in a hidden
  // calendar.
  const std::string text = in.call({searchfor, "get"});
  const std::string modename = modevar->get();
  const std::optional<FindMode> mode = find_mode_from_name(modename);
  if (!mode) throw std::invalid_argument("unknown field to search: " + modename);
  // The lock also keeps the window alive until the matches dialog has been opened.
  MonthWindowPtr window = monthwindow.lock();
  if (!window) return;

  // A pick goes to the day the windows show the event on (its local day
  // with localzones), as the occurrence view places it; a series to its
  // next date from the window's day, so that the line is not years old.
  const ViewSettings& views = shown_settings();
  // One flag settles three things: how matches are dated, whether they carry summaries, and what
  // the matches dialog is told. With only localzones on, shown_next_day is used and summaries are
  // filled; with all three off, shown_first_day is used and they stay empty.
  const bool placed = views.expandrepeats || views.spandays || views.localzones;
  ShownDay shown_day = shown_first_day;
  if (placed) {
    const Edate from(window->viewdate.month(), window->viewdate.day(), window->viewdate.year());
    // `from` is captured by value because the search calls this after the block has ended.
    shown_day = [from](const EventData& record, const Edate& filed) { return shown_next_day(record, filed, from); };
  }
  std::vector<FindMatch> matches = search_events(text, *mode, shown_day, placed);
  if (matches.empty()) {
    tk::message_box(in, {.type = "ok",
                         .icon = "info",
                         .title = std::string(PROGRAM) + ": no matches found",
                         .message = no_matches_message(text, modename),
                         .parent = dialogwin});
    // The dialog stays open with its inputs, ready for another try.
    tk::force_focus(in, dialogwin);
    return;
  }
  FindMatchesDialog::open(*window, std::move(matches), {text, modename, placed});
}

void FindInputsDialog::onCancel() { destroy(); }

// The returned pointer can be dropped, as keep_open holds the dialog.
void open_find_dialog(MonthWindow& monthwindow) { FindInputsDialog::open(monthwindow); }

}  // namespace mobrin
