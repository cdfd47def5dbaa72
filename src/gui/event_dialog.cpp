// The event form: its window, rows, category menu, start snapshot and Cancel.
#include "gui/event_dialog.h"

#include <algorithm>

#include "base/names.h"
#include "base/unicode_case.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/styling.h"
#include "gui/tk/command.h"
#include "gui/keyboard_setting.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "store/locale_settings.h"

namespace mobrin {
namespace {

// The names of the category_colors setting, sorted by their lower-cased
// form; names equal when lower-cased keep the setting's order.
std::vector<std::string> sorted_category_names() {
  std::vector<std::string> names;
  const Value& colors = Configs.get(setting::category_colors);
  if (colors.is_mapping())
    for (const auto& item : colors.as_mapping()) names.push_back(item.first);
  // Each name is paired with its lowered form, so that the case mapping runs once per name and not
  // in every comparison.
  std::vector<std::pair<std::string, std::string>> keyed;
  for (const auto& n : names) keyed.emplace_back(unicode_lower(n), n);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  names.clear();
  for (auto& k : keyed) names.push_back(std::move(k.second));
  return names;
}

}  // namespace

// Linear search in which the first pair with the label wins. The pointer returned points into
// `map` and holds only until the map changes; null means the label is not there.
const std::string* lookup_fixmap(const FixMap& map, const std::string& label) {
  for (const auto& item : map)
    if (item.first == label) return &item.second;
  return nullptr;
}

// Makes only the window. The rows wait for open(), which a derived class calls from its own
// constructor: a virtual call made here would not reach the derived overrides, nor would their
// members be set yet.
EventDialog::EventDialog(std::string root_, Edate edate_, std::string titletype_,
                         EventDataPtr icsdata_, bool modal_)
    : Dialog(modal_), edate(edate_), icsdata(std::move(icsdata_)),
      titletype(std::move(titletype_)), fullform(full_form_on()) {
  tk::Interp& in = tk::Interp::current();
  root = std::move(root_);
  make_toplevel(root, "event");
  in.call({"wm", "title", dialogwin, window_title(titletype + " Event")});
  try_set_window_icon(dialogwin);
  // Closing by the window manager takes the same path as the Cancel button, so changed inputs are
  // asked about there too.
  in.call({"wm", "protocol", dialogwin, "WM_DELETE_WINDOW", add_command([this] { onCancel(); })});
}

// Builds the form, takes the snapshots that onCancel() and inputs_to_store() compare with, then
// runs the dialog. The snapshots are read back from the widgets and not from the record, so what
// the form itself does to a text, such as ending a description in one newline, does not count as
// an edit.
void EventDialog::open() {
  make_widgets();
  start_common_inputs = fetch_from_widgets();
  start_custom_inputs = fetch_from_customs();
  start_full_texts_ = full_texts();
  if (times) start_timing_texts_ = times->texts();
  if (zone) start_zone_text_ = zone->text();
  // default_button is set by make_action_buttons(), so this has to follow make_widgets().
  bind_dialog_keys(default_button, [this] { onCancel(); });
  // Create opens ready for a quick line: typing goes there at once. After
  // the dialog has taken the focus for itself. With the keyboard setting
  // the summary takes it when there is no quick line.
  const std::string first = !quickfld.empty() ? quickfld : keyboard_enabled() ? summaryfld : "";
  // The path is captured by value and checked again when the callback runs, because the dialog may
  // have closed by then.
  if (!first.empty())
    tk::after_idle([field = first](tk::Call&) {
      tk::Interp& in = tk::Interp::current();
      if (in.call({"winfo", "exists", field}) == "1") in.try_call({"focus", field});
    });
  run();
}

void EventDialog::style_input(const std::string& widget) {
  trybgconfig(widget, Configs.get(setting::eventdialoginpbg));
  tryfgconfig(widget, Configs.get(setting::eventdialogfg));
  tryfontconfig(widget, Configs.get(setting::eventdialogfont));
}

// Gives the insertion cursor the text colour; with Tk's own colour it could vanish against a dark
// input background from the settings.
void EventDialog::style_insert_cursor(const std::string& widget) {
  try_option(widget, "-insertbackground", Configs.get(setting::eventdialogfg), Value(FG_DEFAULT),
             "fg color");
}

// Creates and styles the button but does not place it: the path is returned for the caller to
// pack.
std::string EventDialog::make_button(const std::string& path, const char* text,
                                     std::function<void()> fn) {
  tk::Interp::current().call({"button", path, "-text", text, "-command", add_command(std::move(fn))});
  killbtnpaddingmacos(path);
  killbtnbordermacos(path, Configs.get(setting::eventdialogbg));
  tryfontconfig(path, Configs.get(setting::controlsfont));
  return path;
}

// Builds an option menu from a menubutton whose text follows `var` and a menu of radiobuttons. Tk
// sets `var` to the picked label before it runs the item's command, so `on_pick` already finds the
// new value there.
std::string EventDialog::make_option_menu(const std::string& path, const tk::Variable& var,
                                          const std::vector<std::string>& labels,
                                          std::function<void(std::size_t)> on_pick) {
  tk::Interp& in = tk::Interp::current();
  const std::string menu = path + ".menu";
  in.call({"menubutton", path, "-textvariable", var.name(), "-indicatoron", 1, "-menu", menu,
           "-relief", "raised", "-highlightthickness", 1, "-anchor", "c", "-direction",
           "flush"});
  in.call({"menu", menu, "-tearoff", 0});
  // One command serves all items, with the item's index added as its argument: picking the third
  // label calls on_pick(2).
  const std::string pick = add_command(tk::Callback(
      [on_pick = std::move(on_pick)](tk::Call& c) { on_pick(static_cast<std::size_t>(c.arg_int(0))); }));
  for (std::size_t i = 0; i < labels.size(); ++i)
    in.call({menu, "add", "radiobutton", "-label", labels[i], "-variable", var.name(), "-value",
             labels[i], "-command", tk::list_obj({pick, std::to_string(i)})});
  return path;
}

// The row number makes the path unique within the form: row 2 gives ".l2". Two labels on one row
// would clash.
std::string EventDialog::formlabel(const std::string& formframe, int row, const char* text) {
  tk::Interp& in = tk::Interp::current();
  const std::string label = formframe + ".l" + std::to_string(row);
  in.call({"label", label, "-text", text, "-relief", "ridge"});
  in.call({"grid", label, "-row", row, "-column", 0, "-sticky", "nsew"});
  return label;
}

// Lays out the toolbar, then the form's rows, notes and error line. `at` counts only rows really
// made, so a skipped one leaves no gap in the grid.
void EventDialog::make_widgets() {
  tk::Interp& in = tk::Interp::current();
  const Value& dialogbg = Configs.get(setting::eventdialogbg);

  // The toolbar is packed first so that it stays visible when the dialog shrinks.
  const std::string toolbar = dialogwin + ".toolbar";
  in.call({"frame", toolbar, "-relief", "ridge"});
  in.call({"pack", toolbar, "-side", "bottom", "-fill", "x"});
  trybgconfig(toolbar, dialogbg);
  make_action_buttons(toolbar);
  const std::string cancel = make_button(toolbar + ".cancel", "Cancel", [this] { onCancel(); });
  in.call({"pack", cancel, "-side", "right"});

  const std::string form = dialogwin + ".form";
  in.call({"frame", form, "-relief", "ridge", "-borderwidth", 2});
  in.call({"pack", form, "-side", "top", "-expand", "yes", "-fill", "both"});
  trybgconfig(form, dialogbg);

  // Must come before the rows are built, since they take their starting texts from start_fields.
  if (fullform) start_fields = initial_fields();
  int at = 0;
  for (const FormRow& row : rows_shown(fullform, form_role())) {
    // An event with nothing the form cannot edit has no Details row.
    if (row.kind == RowKind::Details && details_text().empty()) continue;
    formlabel(form, at, row.label);
    make_row(form, row, at);
    ++at;
  }
  // make_notes() returns the next free row, which is the same `at` when it adds nothing; the error
  // line goes there.
  at = make_notes(form, at);
  if (fullform) {
    errorlabel = form + ".error";
    in.call({"label", errorlabel, "-text", "", "-anchor", "w", "-foreground", "#b00020"});
    in.call({"grid", errorlabel, "-row", at, "-column", 0, "-columnspan", 2, "-sticky", "w"});
    trybgconfig(errorlabel, dialogbg);
  }

  // The field column takes any extra size.
  in.call({"grid", "columnconfigure", form, 1, "-weight", 1});
}

// Puts the field for one row in column 1, beside the label formlabel() made. Paths needed after
// the build are kept in members, through which the inputs are read back later.
void EventDialog::make_row(const std::string& form, const FormRow& row, int at) {
  tk::Interp& in = tk::Interp::current();
  switch (row.kind) {
    case RowKind::Date: {
      const std::string date = form + ".date";
      in.call({"label", date, "-text", shown_date(edate, edate.as_string()), "-relief", "ridge"});
      in.call({"grid", date, "-row", at, "-column", 1, "-sticky", "w"});
      style_input(date);
      return;
    }
    case RowKind::Calendar:
      return make_calendar_field(form, at);
    case RowKind::Summary:
      return make_summary_row(form, at);
    case RowKind::Description:
      // The description takes any extra height.
      make_description_row(form, at);
      in.call({"grid", "rowconfigure", form, at, "-weight", 1});
      return;
    case RowKind::Category:
      return make_category_row(form, at);
    case RowKind::Quick:
      quickfld = form + ".quick";
      make_entry_row(quickfld, at, "");
      // Bound to the release because Tk's Entry class inserts the character on the press: by now
      // the field holds the new text.
      in.call({"bind", quickfld, "<KeyRelease>", add_command([this] { on_quick_typed(); })});
      return;
    case RowKind::Location:
      locationfld = form + ".location";
      make_entry_row(locationfld, at, fixTkBMP(start_fields.location));
      return;
    case RowKind::Start:
    case RowKind::End:
    case RowKind::AllDay:
      return make_time_row(form, row.kind, at);
    case RowKind::Zone:
      return make_zone_row(form, at);
    case RowKind::Repeat:
      return make_repeat_row(form, at);
    case RowKind::Reminder:
      return make_reminder_row(form, at);
    case RowKind::Details: {
      detailsfld = form + ".details";
      in.call({"label", detailsfld, "-text", details_text(), "-anchor", "w", "-justify", "left"});
      in.call({"grid", detailsfld, "-row", at, "-column", 1, "-sticky", "w"});
      style_input(detailsfld);
      return;
    }
  }
}

// Inserts `text` as given, so callers pass stored text through fixTkBMP first.
void EventDialog::make_entry_row(const std::string& path, int row, const std::string& text) {
  tk::Interp& in = tk::Interp::current();
  in.call({"entry", path});
  in.call({path, "insert", 0, text});
  in.call({"grid", path, "-row", row, "-column", 1, "-sticky", "ew"});
  style_input(path);
  style_insert_cursor(path);
}

void EventDialog::make_summary_row(const std::string& form, int row) {
  summaryfld = form + ".summary";
  make_entry_row(summaryfld, row, fixTkBMP(icsdata->summary));
  // The "Enter..." prompt is selected whenever the field gets the focus, so
  // that typing replaces it.
  select_all_on_focus(summaryfld, "Enter...");
}

// Without `only_text` any content is selected; with it, only content equal to it, so a summary the
// user has already typed is not replaced by the next key.
void EventDialog::select_all_on_focus(const std::string& field, std::optional<std::string> only_text) {
  // After the click that gave the focus has placed the cursor, which would
  // clear the selection again.
  tk::Interp::current().call(
      {"bind", field, "<FocusIn>", add_command([this, field, only_text] {
         tk::after_idle(
             [field, only_text](tk::Call&) {
               tk::Interp& in = tk::Interp::current();
               // By the time this runs the field may be gone or the focus elsewhere. Existence is
               // tested first, as the later calls on a destroyed widget would raise a Tcl error.
               if (in.call({"winfo", "exists", field}) != "1" || in.call({"focus"}) != field) return;
               if (only_text && in.call({field, "get"}) != *only_text) return;
               in.call({field, "selection", "range", 0, "end"});
               in.call({field, "icursor", "end"});
             },
             idle_guard_);
       })});
}

void EventDialog::make_description_row(const std::string& form, int row) {
  tk::Interp& in = tk::Interp::current();
  const std::string frame = form + ".desc";
  descriptionfld = frame + ".text";
  const std::string scroll = frame + ".scroll";
  in.call({"frame", frame});
  in.call({"grid", frame, "-row", row, "-column", 1, "-sticky", "nsew"});
  in.call({"text", descriptionfld, "-wrap", "word", "-height", 5, "-yscrollcommand",
           tk::list_obj({scroll, "set"})});
  in.call({"scrollbar", scroll, "-orient", "vertical", "-command",
           tk::list_obj({descriptionfld, "yview"})});
  // Packed before the text so that it keeps its width when the frame gets narrow; pack takes space
  // from the widgets packed last.
  in.call({"pack", scroll, "-side", "right", "-fill", "y"});
  in.call({"pack", descriptionfld, "-side", "left", "-expand", "yes", "-fill", "both"});
  // A stored lone newline is an empty description.
  if (icsdata->description != "\n")
    in.call({descriptionfld, "insert", "1.0", fixTkBMP(icsdata->description)});
  style_input(descriptionfld);
  style_insert_cursor(descriptionfld);
  try_option(descriptionfld, "-height", Configs.get(setting::eventdialogtextheight), Value(5),
             "text height");
  try_option(descriptionfld, "-width", Configs.get(setting::eventdialogtextwidth), Value(80),
             "text width");
}

// A free entry with a menu that only fills it in: the entry holds the category, so names that are
// not in the settings can be typed or kept.
void EventDialog::make_category_row(const std::string& form, int row) {
  tk::Interp& in = tk::Interp::current();
  const std::string frame = form + ".cat";
  in.call({"frame", frame});
  in.call({"grid", frame, "-row", row, "-column", 1, "-sticky", "w"});
  categoryfld = frame + ".entry";
  in.call({"entry", categoryfld});
  in.call({categoryfld, "insert", 0, fixTkBMP(icsdata->category)});
  in.call({"pack", categoryfld, "-side", "left"});
  style_input(categoryfld);
  style_insert_cursor(categoryfld);

  // category_labels_ holds the names as shown and categoryfixmap leads from each back to the name
  // in the settings, which fetch_from_widgets() needs to return the real name.
  categoryfixmap.clear();
  category_labels_.clear();
  for (const auto& name : sorted_category_names()) {
    category_labels_.push_back(fixTkBMP(name));
    categoryfixmap.emplace_back(category_labels_.back(), name);
  }
  if (category_labels_.empty()) category_labels_.push_back("");  // one empty choice
  // This variable is only the menu button's text. It starts as a prompt, shows the last pick
  // afterwards and is not read as the category.
  categoryvar_ = std::make_unique<tk::Variable>(in, "Choose...");
  categorymenu = make_option_menu(frame + ".menu", *categoryvar_, category_labels_,
                                  [this](std::size_t i) {
                                    tk::Interp& tin = tk::Interp::current();
                                    tin.call({categoryfld, "delete", 0, "end"});
                                    // The index refers to the labels the menu was built from, so
                                    // category_labels_ must not change while the menu exists.
                                    tin.call({categoryfld, "insert", 0, category_labels_.at(i)});
                                  });
  in.call({"pack", categorymenu, "-side", "left"});
  style_input(categorymenu);
}

// Gives the inputs as they should be saved. A text that fixTkBMP changed for display would
// otherwise be stored in its changed form although the user never touched it, so such a field gets
// its stored text back.
CommonInputs EventDialog::inputs_to_store() const {
  CommonInputs inputs = fetch_from_widgets();
  if (!icsdata) return inputs;
  auto keep = [](std::string& input, const std::string& shown_at_start, const std::string& stored,
                 std::string stored_as_input) {
    // Both conditions are needed: if "A" is shown as "B", a field still holding "B" yields "A",
    // while an edited one keeps what was typed. Where display changed nothing, the form's own
    // value stands.
    if (input == shown_at_start && fixTkBMP(stored) != stored) input = std::move(stored_as_input);
  };
  // Brought to the form that fetch_from_widgets() gives: "text" and "text\n\n" both end up as
  // "text\n".
  std::string description = icsdata->description;  // ends in one newline, as the form gives it
  while (!description.empty() && description.back() == '\n') description.pop_back();
  keep(inputs.summary, start_common_inputs.summary, icsdata->summary, icsdata->summary);
  keep(inputs.description, start_common_inputs.description, icsdata->description, description + "\n");
  // The start value went through categoryfixmap just as the input did, so the two can be compared;
  // this also covers a stored category that the settings do not name.
  keep(inputs.category, start_common_inputs.category, icsdata->category, icsdata->category);
  return inputs;
}

CommonInputs EventDialog::fetch_from_widgets() const {
  tk::Interp& in = tk::Interp::current();
  CommonInputs inputs;
  inputs.summary = in.call({summaryfld, "get"});
  // The text widget always ends in a newline; any number of them at the end
  // count as one.
  std::string description = in.call({descriptionfld, "get", "1.0", "end"});
  while (!description.empty() && description.back() == '\n') description.pop_back();
  // An empty field therefore gives "\n" and not "", the value make_description_row() shows as
  // empty again.
  inputs.description = description + "\n";
  inputs.category = in.call({categoryfld, "get"});
  // Also applies to a label typed by hand; a text that is no label is returned as typed.
  if (const std::string* name = lookup_fixmap(categoryfixmap, inputs.category))
    inputs.category = *name;
  return inputs;
}

// Compares contents and not keystrokes, so an edit that was undone by hand closes without a
// question. The full form's texts are compared as well. Any answer but "yes" keeps the dialog open
// with its inputs and gives it the focus back.
void EventDialog::onCancel() {
  if (fetch_from_widgets() == start_common_inputs && fetch_from_customs() == start_custom_inputs &&
      full_texts() == start_full_texts_) {
    destroy();
    return;
  }
  tk::Interp& in = tk::Interp::current();
  const std::string answer =
      tk::message_box(in, {.type = "yesno",
                           .icon = "question",
                           .title = "Verify " + std::string(PROGRAM) + " edits cancel",
                           .message = "Inputs have changed: cancel edits anyhow?",
                           .parent = dialogwin});
  if (answer == "yes")
    destroy();
  else
    tk::force_focus(in, dialogwin);
}

}  // namespace mobrin
