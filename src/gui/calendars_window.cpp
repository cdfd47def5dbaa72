/*
 * Shows the store's calendars as rows of widgets and turns clicks on them into store changes. A
 * changed list is not patched in place: schedule_fill waits until Tk is idle and no row action
 * runs, then fill_rows drops the grid with its commands and variables and builds it again from the
 * tables. The selection is kept by calendar key, not row number, so it survives a rebuild as long
 * as the calendar does. Extra toolbar buttons are read once, while the window is built.
 */
#include "gui/calendars_window.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/calendar_colors.h"
#include "gui/event_colors.h"
#include "gui/name_question.h"
#include "gui/shown_occurrences.h"
#include "gui/styling.h"
#include "gui/tk/message_box.h"
#include "gui/window_updates.h"
#include "store/calendar_properties.h"
#include "store/hidden_calendars.h"
#include "store/new_calendar.h"
#include "store/queries.h"
#include "store/store_error.h"
#include "store/tables.h"

namespace mobrin {

namespace {

// Only a weak reference: it does not keep the window alive, and lock() yields null once the owner
// has let go.
std::weak_ptr<CalendarsWindow>& open_window() {
  static std::weak_ptr<CalendarsWindow> window;
  return window;
}

struct ExtraButton {
  std::string label;
  std::function<void(const std::string&)> action;
};

// Built at first use, so buttons can be registered before anything else here has run. The order of
// the list is the order in the toolbar.
std::vector<ExtraButton>& extra_buttons() {
  static std::vector<ExtraButton> buttons;
  return buttons;
}

// The colour the calendar's events show in without a category colour, as
// Tk reads it ("#rrggbb" or a colour name), and its text colour.
SplitColor shown_calendar_color(const std::string& key) {
  const EventColorChooser chooser(Value(), false);
  return split_event_color(
      chooser.pick("", key, []() -> const Value& { return Configs.get(setting::calendar_colors); }));
}

// `color` as "#rrggbb" when Tk knows it, else nullopt.
std::optional<std::string> as_hex(const std::string& color) {
  tk::Interp& in = tk::Interp::current();
  if (color.empty()) return std::nullopt;
  std::string rgb;
  // An unknown colour name makes Tk raise an error; here that is an ordinary answer, not a
  // failure.
  try {
    rgb = in.call({"winfo", "rgb", ".", color});
  } catch (const tk::TclError&) {
    return std::nullopt;
  }
  std::istringstream parts(rgb);
  unsigned r = 0, g = 0, b = 0;
  if (!(parts >> r >> g >> b)) return std::nullopt;
  // Tk gives 16 bits per channel and the shift keeps the upper 8: "red" reads "65535 0 0", 65535
  // >> 8 is 255, and the result is "#ff0000". The masks hold each channel to two digits, so '#',
  // six digits and the terminator fill the 8 bytes exactly.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", (r >> 8) & 0xff, (g >> 8) & 0xff, (b >> 8) & 0xff);
  return std::string(text);
}

// Tk's own selection grey on X11, as a listbox shows a selected line.
constexpr const char* SELECTED_ROW_BG = "#c3c3c3";

std::string events_text(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " event" : " events");
}

}  // namespace

// The object can outlive its toplevel, so callers test is_open() as well as null.
std::shared_ptr<CalendarsWindow> CalendarsWindow::current() { return open_window().lock(); }

std::shared_ptr<CalendarsWindow> CalendarsWindow::open() {
  if (auto window = current(); window && window->is_open()) {
    tk::Interp& in = tk::Interp::current();
    in.try_call({"wm", "deiconify", window->dialogwin});
    in.try_call({"raise", window->dialogwin});
    in.try_call({"focus", window->dialogwin});
    return window;
  }
  std::shared_ptr<CalendarsWindow> window(new CalendarsWindow());
  // Must come before fill_rows: make_row hands self_ to every row command as its guard. The
  // constructor cannot set it, as no shared_ptr exists yet, which is also why the rows are not
  // built there.
  window->self_ = window;
  keep_open(window);
  open_window() = window;
  window->fill_rows();
  return window;
}

CalendarsWindow::CalendarsWindow() : Dialog(false) {
  tk::Interp& in = tk::Interp::current();
  root = ".";
  make_toplevel(".", "calendars");
  in.call({"wm", "title", dialogwin, CALENDARS_WINDOW_TITLE});
  try_set_window_icon(dialogwin);
  trybgconfig(dialogwin, Configs.get(setting::eventdialogbg));
  // Packed before the rows, so the toolbar claims its strip first and keeps it when the window is
  // made too small for everything.
  make_toolbar();
  rows_frame_ = dialogwin + ".rows";
  in.call({"frame", rows_frame_, "-borderwidth", 2, "-relief", "ridge"});
  in.call({"pack", rows_frame_, "-side", "top", "-fill", "both", "-expand", "yes", "-padx", 4, "-pady", 4});
  in.call({"bind", dialogwin, "<Escape>", add_command([this] { destroy(); })});
  run();
}

CalendarsWindow::~CalendarsWindow() {
  // A window still open at the end of the process outlives the interpreter.
  if (!tk::Interp::exists()) {
    // release() gives the objects up without destroying them, so no destructor calls into an
    // interpreter that is gone. The memory stays taken until the process ends.
    for (auto& var : shown_) (void)var.release();
    (void)row_commands_.release();
  }
}

void CalendarsWindow::make_toolbar() {
  tk::Interp& in = tk::Interp::current();
  const std::string toolbar = dialogwin + ".toolbar";
  in.call({"frame", toolbar});
  in.call({"pack", toolbar, "-side", "bottom", "-fill", "x"});
  trybgconfig(toolbar, Configs.get(setting::eventdialogbg));
  auto button = [&](const std::string& name, const std::string& text, const char* side, std::function<void()> fn) {
    const std::string path = toolbar + "." + name;
    in.call({"button", path, "-text", text, "-command", add_command(std::move(fn))});
    in.call({"pack", path, "-side", side, "-padx", 4, "-pady", 4});
    tryfontconfig(path, Configs.get(setting::controlsfont));
  };
  button("new", "New...", "left", [this] { onNew(); });
  // The paths are numbered ("extra0", "extra1") because a label such as "Import..." holds dots,
  // which separate the parts of a Tk path. Each command copies its action, so replacing a
  // registered action later does not change a window already open.
  int extra = 0;
  for (const ExtraButton& b : extra_buttons())
    button("extra" + std::to_string(extra++), b.label, "left",
           [this, action = b.action] { action(dialogwin); });
  button("close", "Close", "right", [this] { destroy(); });
}

// A widget's number is its calendar's place in keys_: for the second key, part "name" gives grid_
// + ".name1". The parts are the names make_row uses: swatch, name, count, show, colour and rename.
std::string CalendarsWindow::row_widget(const std::string& key, const std::string& part) const {
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key) return grid_ + "." + part + std::to_string(i);
  return {};
}

void CalendarsWindow::fill_rows() {
  tk::Interp& in = tk::Interp::current();
  // The rows live in a frame of their own, made anew with its commands.
  if (!grid_.empty()) in.try_call({"destroy", grid_});
  // The check boxes were destroyed above, so none is still linked to a variable that goes away
  // here.
  shown_.clear();
  // Replacing the scope ends the old rows' commands, so this must not happen while one of them is
  // running; schedule_fill sees to that.
  row_commands_ = std::make_unique<tk::CommandScope>(in);
  grid_ = in.new_path(rows_frame_, "grid");
  in.call({"frame", grid_});
  in.call({"pack", grid_, "-side", "top", "-fill", "both", "-expand", "yes"});
  // Only the name column takes up spare width.
  in.call({"grid", "columnconfigure", grid_, 1, "-weight", 1});
  keys_ = calendar_names();
  const char* const headings[] = {"Colour", "Calendar", "Events", "Show"};
  for (int column = 0; column < 4; ++column) {
    const std::string label = grid_ + ".heading" + std::to_string(column);
    in.call({"label", label, "-text", headings[column], "-font", "TkHeadingFont"});
    in.call({"grid", label, "-row", 0, "-column", column, "-sticky", "w", "-padx", 4});
  }
  for (std::size_t i = 0; i < keys_.size(); ++i) make_row(static_cast<int>(i), keys_[i]);
  // A calendar that has gone since the last fill takes its selection with it, so selected() cannot
  // name a calendar without a row.
  if (std::find(keys_.begin(), keys_.end(), selected_) == keys_.end()) selected_.clear();
  show_selection();
}

std::optional<std::string> CalendarsWindow::selected() const {
  if (selected_.empty()) return std::nullopt;
  return selected_;
}

void CalendarsWindow::select(const std::string& key) {
  // A key without a row clears the selection instead of keeping the previous one.
  selected_ = std::find(keys_.begin(), keys_.end(), key) != keys_.end() ? key : std::string();
  show_selection();
}

// Needs a built grid, since it reads a heading and colours the name label of every key in keys_.
// fill_rows therefore calls it last.
void CalendarsWindow::show_selection() {
  tk::Interp& in = tk::Interp::current();
  // The headings keep the colour a name has when its row is not selected.
  const std::string plain = in.call({grid_ + ".heading1", "cget", "-background"});
  for (const std::string& key : keys_)
    in.call({row_widget(key, "name"), "configure", "-background", key == selected_ ? SELECTED_ROW_BG : plain});
}

void CalendarsWindow::make_row(int index, const std::string& key) {
  tk::Interp& in = tk::Interp::current();
  // Grid row 0 holds the headings, so calendar 0 sits in grid row 1 while its widgets are still
  // numbered 0.
  const int row = index + 1;
  const std::string n = std::to_string(index);
  const std::weak_ptr<const void> guard = self_;
  // Wraps the actions that may open a dialog or change the store, so that the rows stay until they
  // are done. The closures hold a bare `this`, hence the guard passed along with them.
  auto command = [&](std::function<void()> action) {
    return row_commands_->add([this, action = std::move(action)](tk::Call&) { run_row_action(action); }, guard);
  };

  const std::string swatch = grid_ + ".swatch" + n;
  in.call({"label", swatch, "-width", 3, "-relief", "sunken", "-borderwidth", 1});
  trybgconfig(swatch, shown_calendar_color(key).bg);
  in.call({"grid", swatch, "-row", row, "-column", 0, "-padx", 4, "-pady", 2, "-sticky", "ns"});

  const std::string name = grid_ + ".name" + n;
  in.call({"label", name, "-text", fixTkBMP(calendar_shown_name(key)), "-anchor", "w"});
  in.call({"grid", name, "-row", row, "-column", 1, "-sticky", "we", "-padx", 4});

  const std::string count = grid_ + ".count" + n;
  in.call({"label", count, "-text", events_text(calendar_event_count(key)), "-anchor", "e"});
  in.call({"grid", count, "-row", row, "-column", 2, "-sticky", "e", "-padx", 4});
  // Selecting only recolours labels and never waits, so it does not go through run_row_action. The
  // key is captured by value because keys_ is replaced at each fill.
  const std::string select_row = row_commands_->add_binding([this, key](tk::Call&) { select(key); }, {}, guard);
  for (const std::string& part : {swatch, name, count}) in.call({"bind", part, "<Button-1>", select_row});

  // "1" means shown, the reverse of calendar_hidden. The variable is held by pointer, so the
  // address the command captures below stays good when shown_ grows with later rows.
  auto& shown = shown_.emplace_back(std::make_unique<tk::Variable>(in, calendar_hidden(key) ? "0" : "1"));
  const std::string show = grid_ + ".show" + n;
  // Tk flips the variable before it runs the command, so the command reads the state the user has
  // just chosen.
  in.call({"checkbutton", show, "-variable", shown->name(), "-command",
           command([this, key, var = shown.get()] { onShow(key, var->get_int() != 0); })});
  in.call({"grid", show, "-row", row, "-column", 3, "-padx", 4});

  const std::string colour = grid_ + ".colour" + n;
  in.call({"button", colour, "-text", "Colour...", "-command", command([this, key] { onColour(key); })});
  in.call({"grid", colour, "-row", row, "-column", 4, "-padx", 2, "-pady", 2});
  const std::string rename = grid_ + ".rename" + n;
  in.call({"button", rename, "-text", "Rename...", "-command", command([this, key] { onRename(key); })});
  in.call({"grid", rename, "-row", row, "-column", 5, "-padx", 2, "-pady", 2});
}

void CalendarsWindow::run_row_action(const std::function<void()>& action) {
  // A fill while a row's action waits in a dialog would delete the command
  // that is running: it waits until the action is done.
  struct Running {
    CalendarsWindow& window;
    explicit Running(CalendarsWindow& w) : window(w) { ++window.row_actions_running_; }
    // Runs when the action throws, too. Actions can nest, because a dialog's wait lets other
    // clicks in: the count then goes 2, 1, 0 and only the last one to end asks for the fill.
    ~Running() {
      if (--window.row_actions_running_ == 0 && window.fill_pending_) {
        window.fill_pending_ = false;
        window.schedule_fill();
      }
    }
  } running(*this);
  action();
}

// Merges requests. A rename from its row button runs with the count at 1, so its request only sets
// fill_pending_; when the action ends, the count is 0 and one idle fill is queued. Further
// requests before that fill find fill_scheduled_ set and add nothing.
void CalendarsWindow::schedule_fill() {
  if (row_actions_running_ > 0) {
    fill_pending_ = true;
    return;
  }
  if (fill_scheduled_) return;
  fill_scheduled_ = true;
  tk::after_idle(
      [this](tk::Call&) {
        // Cleared first, so that a request made from here on can queue a new fill.
        fill_scheduled_ = false;
        // Checked again because a row action may have started since the fill was queued, and the
        // wait in its dialog lets idle callbacks run.
        if (row_actions_running_ > 0) {
          fill_pending_ = true;
          return;
        }
        if (is_open()) fill_rows();
      },
      self_);
}

void CalendarsWindow::report(const std::string& what, const std::string& why) {
  tk::MessageBoxSpec box;
  box.type = "ok";
  box.icon = "error";
  box.title = CALENDARS_WINDOW_TITLE;
  box.message = what + "\n\n" + why;
  box.parent = dialogwin;
  tk::message_box(tk::Interp::current(), box);
}

void CalendarsWindow::onNew() {
  const std::optional<std::string> name =
      ask_name({dialogwin, "Mobrin: New calendar", "Name of the new calendar:", "", new_calendar_name_problem});
  // The window may have been closed while the question was up.
  if (!name || !is_open()) return;
  try {
    // The number of calendars before this one picks the colour: with two in the table, the new one
    // gets palette_color(2).
    create_calendar(*name, palette_color(CalendarsTable.size()));
  } catch (const StoreError& e) {
    report("The calendar \"" + *name + "\" could not be made.", e.what());
    return;
  }
  // Every window and Create's calendar menu take the new calendar in.
  forget_shown_occurrences();
  refill_windows();
  schedule_fill();
}

void CalendarsWindow::onColour(const std::string& key) {
  if (!CalendarsTable.contains(key)) return;
  tk::Interp& in = tk::Interp::current();
  tk::Words words = {"tk_chooseColor", "-parent", dialogwin, "-title", "Mobrin: Colour of " + calendar_shown_name(key)};
  // The chooser raises an error for a start colour Tk cannot read, so the option is left out in
  // that case.
  const std::optional<std::string> initial = as_hex(calendar_default_color(key));
  if (initial) {
    words.emplace_back("-initialcolor");
    words.emplace_back(*initial);
  }
  const std::string chosen = in.call(words);
  // The first check on the key was made before the dialog waited; the table may have changed
  // since.
  if (chosen.empty() || !is_open() || !CalendarsTable.contains(key)) return;  // cancelled, or gone meanwhile
  const std::optional<std::string> hex = as_hex(chosen);
  if (!hex) {
    report("The colour \"" + chosen + "\" is not one Mobrin can store.", "Choose another colour.");
    return;
  }
  set_calendar_color(key, *hex);
  refill_windows();
  schedule_fill();
  // shown_calendar_color reads the same setting, so the swatch too keeps the setting's colour
  // after the fill.
  if (const Value& setting = Configs.get(setting::calendar_colors); setting.is_mapping() && setting.find(key)) {
    tk::MessageBoxSpec box;
    box.type = "ok";
    box.icon = "info";
    box.title = CALENDARS_WINDOW_TITLE;
    box.message = "The calendar holds the new colour, but the settings file's calendar_colors names \"" + key +
                  "\", and that colour is shown while it does.";
    box.parent = dialogwin;
    tk::message_box(in, box);
  }
}

void CalendarsWindow::onRename(const std::string& key) {
  if (!CalendarsTable.contains(key)) return;
  const std::string old_name = calendar_shown_name(key);
  // An empty answer accepts the name. The calendar's own key is skipped, so leaving the old name
  // passes here and is then treated as no change below. Names are compared exactly: "Work" and
  // "work" can stand side by side.
  auto problem = [key](const std::string& name) -> std::string {
    if (name.find_first_not_of(" \t") == std::string::npos) return "A calendar needs a name.";
    for (const std::string& other : calendar_names())
      if (other != key && calendar_shown_name(other) == name)
        return "Another calendar is already named \"" + name + "\".";
    return {};
  };
  const std::optional<std::string> name =
      ask_name({dialogwin, "Mobrin: Rename calendar", "New name of \"" + old_name + "\":", old_name, problem});
  if (!name || *name == old_name || !is_open() || !CalendarsTable.contains(key)) return;
  // Only the shown name changes; the key stays, and with it the selection.
  set_calendar_name(key, *name);
  refill_windows();
  schedule_fill();
}

void CalendarsWindow::onShow(const std::string& key, bool shown) {
  try {
    set_calendar_hidden(key, !shown);
  } catch (const StoreError& e) {
    report(shown ? "The calendar could not be shown again." : "The calendar could not be hidden.", e.what());
    schedule_fill();  // the check box shows the choice in force
    return;
  }
  // No fill is asked for here, as the check box already shows the new state.
  refill_windows();
}

void open_calendars_window() { CalendarsWindow::open(); }

void refresh_calendars_window() {
  if (auto window = CalendarsWindow::current(); window && window->is_open()) window->schedule_fill();
}

void add_calendars_window_button(std::string label, std::function<void(const std::string& window)> action) {
  // Added again, a button keeps its place and takes the new action.
  for (ExtraButton& b : extra_buttons())
    if (b.label == label) {
      // Windows already open keep the action they copied in make_toolbar.
      b.action = std::move(action);
      return;
    }
  extra_buttons().push_back({std::move(label), std::move(action)});
}

}  // namespace mobrin
