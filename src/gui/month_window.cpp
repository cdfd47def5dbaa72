// Construction of a month window: its widget tree, the day cells, the month
// display with the current-day shading, and what its event entries show. Its
// handlers hand the work to navigation, click_actions and the quit sequence.
#include "gui/month_window.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "base/names.h"
#include "base/platform.h"
#include "base/trace.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/calendars_window.h"
#include "gui/click_actions.h"
#include "gui/click_state.h"
#include "gui/drag_move.h"
#include "gui/navigation.h"
#include "gui/quit_sequence.h"
#include "gui/save_popups.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "gui/tk/value_obj.h"
#include "gui/month_keys.h"
#include "gui/user_guide.h"
#include "gui/window_geometry.h"
#include "store/hidden_calendars.h"
#include "gui/undo_keys.h"
#include "gui/window_updates.h"
#include "gui/shown_occurrences.h"
#include "ical/datetime.h"
#include "store/identifiers.h"
#include "store/locale_settings.h"
#include "store/queries.h"

namespace mobrin {

// Builds month windows and keeps their cells current. create_as makes the object and calls
// build(), which sets the date, makes the widgets, then runs fill_days for colours and numbers and
// fill_events for the entries; the window is listed here after that. viewdate is the state they
// share: it turns a cell's index into a day and back, so after a change of month both fills must
// run again, days first, as refill_display does. Commands handed to Tk carry guard(), and bindings
// on the toplevel go through bind_root so that the destructor can take them off again.
std::vector<MonthWindowPtr> OpenMonthWindows;
// Shared by the windows of the process and possibly empty: onFind then does nothing.
std::function<void(MonthWindow&)> MonthWindow::find_opener;

namespace {

// Empty until somebody sets a colour or current_day_color first asks for one. A function-local
// static is built at its first use, so it does not depend on the order in which globals are set
// up.
std::optional<Value>& current_day_color_slot() {
  static std::optional<Value> color;
  return color;
}

// Indexed by month - 1, so the order is fixed.
const char* const MONTH_NAMES[] = {"January", "February", "March",     "April",
                                   "May",     "June",     "July",      "August",
                                   "September", "October", "November", "December"};
const char* const MONTH_ABBRS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday stands at 0, matching the numbering that weekday_row computes with.
const char* const DAY_NAMES[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The names over the grid's columns, from the week's first day.
std::array<std::string, 7> weekday_row(int first_weekday) {
  // Null means no local names are in use, and the English tables serve instead; month_title goes
  // by the same test.
  const LocaleCalendar* local = local_names_calendar();
  std::array<std::string, 7> row;
  for (int col = 0; col < 7; ++col) {
    // Wraps past Saturday. With first_weekday 1, column 0 gives 1 (Mon) and column 6 gives (1 + 6)
    // % 7 = 0 (Sun).
    const auto day = static_cast<std::size_t>((first_weekday + col) % 7);
    row[static_cast<std::size_t>(col)] = local ? fixTkBMP(local->short_weekday_names()[day]) : DAY_NAMES[day];
  }
  return row;
}

// The month and year over the grid: "March 2025", or "Mar 2025" when short.
std::string month_title(int year, int month, bool abbreviated) {
  if (const LocaleCalendar* local = local_names_calendar())
    return fixTkBMP(local->month_title(year, month, abbreviated));
  // month must be 1 to 12, as nothing here checks it: 3 reads element 2, "March" or "Mar".
  return std::string(abbreviated ? MONTH_ABBRS[month - 1] : MONTH_NAMES[month - 1]) + " " + std::to_string(year);
}

// Whether Tk knows the colour name "SystemButtonFace" (only native Tk builds
// define it). The answer cannot change during a run, so it is asked once.
std::optional<bool>& system_button_face_known() {
  // Three states: empty is not asked yet, then true or false. colorize_day fills it from its first
  // try with the colour.
  static std::optional<bool> known;
  return known;
}

// A whole number Tk answers (a size in pixels, a flag), or 0 when it fails.
int pixels(const tk::Words& words) {
  try {
    // std::stoi throws on an answer that does not start with a number, an empty one included, and
    // the catch turns that into 0. Callers therefore have to cope with 0, above all before
    // dividing by it.
    return std::stoi(tk::Interp::current().call(words));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

// Takes the place of the configured colour from now on. An unset Value counts as a choice too: the
// slot is then filled, and the shading falls back to GRAY.
void set_current_day_color(Value color) { current_day_color_slot() = std::move(color); }

const Value& current_day_color() {
  auto& slot = current_day_color_slot();
  // The setting is read once and kept, so a later change to it shows here only through
  // set_current_day_color. The reference returned is to the slot itself and follows such a change.
  if (!slot) slot = Configs.get(setting::currentdaycolor);
  return *slot;
}

// Makes no widgets: build() does that later, once a shared_ptr owns the window.
MonthWindow::MonthWindow(std::string root_path)
    : root(std::move(root_path)), commands_(std::make_unique<tk::CommandScope>()) {}

// Two cases: without an interpreter nothing may call Tcl, and with one the toplevel may be gone
// already or may stay behind without us.
MonthWindow::~MonthWindow() {
  // release() lets go of these objects without running their destructors, so none of them can try
  // to clean up in an interpreter that no longer exists. A new member whose destructor talks to Tk
  // belongs in this list as well.
  if (!tk::Interp::exists()) {
    // Tcl is already gone (end of the process): nothing of ours is left in it.
    (void)commands_.release();
    (void)tandemvar.release();
    (void)notices_line_.release();
    (void)delete_notice_.release();
    (void)keys_.release();
    (void)today_mark_.release();
    return;
  }
  tk::Interp& in = tk::Interp::current();
  // A toplevel that outlives us (the main window's ".") keeps no widget and
  // no binding that would name a command of ours.
  if (in.exists(root)) {
    // Destroying a widget takes its children along, so naming the direct children is enough. Tk's
    // destroy accepts a path that does not exist, which covers the lines a window may never have
    // made.
    for (const char* name : {"topbar", "daynames", "toolbar", "days", "viewnotices_line", "deletenotice"})
      in.try_call({"destroy", child(name)});
    // An empty script removes a Tk binding. The list holds what bind_root recorded; a sequence
    // bound on the toplevel by another way would stay behind.
    for (const auto& seq : root_bindings_) in.try_call({"bind", root, seq, ""});
    // An empty command gives the close button back its default behaviour.
    in.try_call({"wm", "protocol", root, "WM_DELETE_WINDOW", ""});
  }
}

// A null startdate means today.
MonthWindowPtr MonthWindow::create(const std::string& root_path,
                                   const ViewDateManager* startdate, const std::string& role) {
  return create_as<MonthWindow>(root_path, startdate, role);
}

// Takes the same path as MonthWindow::create. What differs is the type, and with it onQuit, which
// closes this one toplevel instead of starting the quit sequence.
std::shared_ptr<MonthWindowClone> MonthWindowClone::create(const std::string& root_path,
                                                           const ViewDateManager* startdate,
                                                           const std::string& role) {
  return MonthWindow::create_as<MonthWindowClone>(root_path, startdate, role);
}

// Constructs and builds a window of type W, then lists it. The shared_ptr comes before build()
// because build() hands out guard() and pointers to the window in its callbacks.
template <class W>
std::shared_ptr<W> MonthWindow::create_as(const std::string& root_path,
                                          const ViewDateManager* startdate,
                                          const std::string& role) {
  std::shared_ptr<W> window(new W(root_path));
  window->build(startdate, role);
  // Hands a share in the window over for as long as its toplevel lasts, so dropping it from
  // OpenMonthWindows does not delete it while its widgets still stand. The main window gets no
  // such share: the list and the caller's pointer keep it.
  if (window->root != ".") tk::keep_until_destroyed(window->root, window);
  // From the main window on, backup and save failures are real popups over it.
  if (window->root == ".") {
    install_save_popups();
    listen_to_store_edits();
    start_undo_history();
  }
  // Comes after build(): while a window is being built, the list holds just the windows before it,
  // and make_top_bar copies the tandem state from the first of those.
  OpenMonthWindows.push_back(window);
  return window;
}

// The template's body is visible in this source file alone, so callers elsewhere link against
// these two instantiations. Another window type needs its own line here.
template std::shared_ptr<MonthWindow> MonthWindow::create_as<MonthWindow>(
    const std::string&, const ViewDateManager*, const std::string&);
template std::shared_ptr<MonthWindowClone> MonthWindow::create_as<MonthWindowClone>(
    const std::string&, const ViewDateManager*, const std::string&);

// Closes the windows from the newest to the oldest, so clones go before the window they came
// after.
void close_all_month_windows() {
  std::vector<MonthWindowPtr> windows;
  // Emptying the shared list first means that a <Destroy> handler which erases its window from
  // OpenMonthWindows cannot disturb the vector being walked here.
  windows.swap(OpenMonthWindows);
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    // Copied because the reset below may delete the window that owns the string.
    const std::string root = (*it)->root;
    it->reset();
    // Checked for each window, since an earlier step may have taken the toplevel along. The main
    // toplevel "." is left standing, as destroying it would end the Tk application.
    if (root != "." && tk::Interp::exists() && tk::Interp::current().exists(root))
      tk::Interp::current().try_call({"destroy", root});
  }
}

// The order matters: entries_ must exist before fill_events fills it, viewdate must hold its date
// before make_widgets asks it for the first weekday, and the widgets must exist before the fills
// configure them.
void MonthWindow::build(const ViewDateManager* startdate, const std::string& role) {
  if (root == ".") clear_quit_confirmed();
  // The entries report what was done to them through these two handlers, and on_entry_action sorts
  // the first kind out.
  entries_ = std::make_unique<EventEntries>(
      root, guard(),
      [this](EventEntries::Action action, const std::string& entry, const Edate& edate,
             const EventDataPtr& icsdata, int rootx, int rooty) {
        on_entry_action(action, entry, edate, icsdata, rootx, rooty);
      });
  entries_->set_more_handler([this](const Edate& date) { onLeftClick_More__List(date); });
  // What the pressed entry showed: a drop counts only while it still shows
  // that (a page turn during the drag puts other events into the entries).
  struct Pressed {
    // Weak, so that a drag does not keep an event alive that is deleted meanwhile; lock() then
    // gives null and the drop is ignored.
    std::weak_ptr<EventData> record;
    Edate date;
  };
  // Shared by the press and drop hooks below, which outlive this function.
  auto pressed = std::make_shared<Pressed>();
  auto still_pressed = [this, pressed](const std::string& entry) {
    Edate date;
    const EventDataPtr* record = record_for_entry(entry, &date);
    // Compares the record's identity and the date as well, since one record may show on several
    // days.
    return record && *record == pressed->record.lock() && date == pressed->date;
  };
  // The three hooks answer, in turn, whether a press may start a drag, which cell lies under the
  // pointer, and what a drop does. A press is refused while a modal dialog is open or when the
  // entry shows no event.
  drag_ = std::make_unique<EntryDrag>(
      guard(), EntryDrag::Hooks{
                   [this, pressed](const std::string& entry) {
                     Edate date;
                     const EventDataPtr* record = record_for_entry(entry, &date);
                     if (modal_dialog_open || !record) return false;
                     *pressed = {*record, date};
                     return true;
                   },
                   [](int rootx, int rooty) { return day_cell_at(rootx, rooty); },
                   [this, still_pressed](const std::string& entry, const std::string& frame, bool copy) {
                     if (still_pressed(entry)) onDrop_Event__Move(entry, frame, copy);
                   }});
  // Dragging is for the mouse click mode; for other modes the tag is bound with false.
  entries_->set_tag_hook([this](const std::string& tag, const std::string& clickmode) {
    drag_->bind(tag, clickmode == "mouse" && dragging_enabled());
  });
  // Today is the default, which a start date then overrides.
  viewdate.settoday();
  if (startdate) {
    char text[64];
    // setdate takes text in month/day/year order: 5 March 2025 becomes "3/5/2025". Three ints and
    // two slashes take at most 35 characters, so the buffer is ample.
    std::snprintf(text, sizeof text, "%d/%d/%4d", startdate->month(), startdate->day(),
                  startdate->year());
    viewdate.setdate(text);
  }
  make_widgets(role);
  // Must stand before fill_days, whose call to mark_today does nothing while today_mark_ is null.
  if (today_mark_enabled())
    today_mark_ = std::make_unique<TodayMark>([this] { mark_today(); });
  fill_days();
  fill_events();
}

// The main window's root is already a dot, so joining with another would give "..days". For root
// "." the name "days" becomes ".days", for ".m2" it becomes ".m2.days".
std::string MonthWindow::child(const std::string& name) const {
  return root == "." ? "." + name : root + "." + name;
}

// Each binding on the toplevel should come through here: the sequence is remembered so that the
// destructor can unbind it.
void MonthWindow::bind_root(const std::string& sequence, const std::string& script) {
  tk::Interp::current().call({"bind", root, sequence, script});
  root_bindings_.push_back(sequence);
}

void MonthWindow::make_widgets(const std::string& role) {
  tk::Interp& in = tk::Interp::current();
  // Kept because on Android fill_days writes the title anew with the month added.
  windowtype = role;
  in.call({"wm", "title", root, window_title(role)});
  trybgconfig(root, Configs.get(setting::rootbg));
  in.call({"wm", "protocol", root, "WM_DELETE_WINDOW",
           commands_->add([this](tk::Call&) { onQuit(); }, guard())});
  // Kept for entries_per_cell: above 0 the cells share this fixed height, otherwise the window
  // takes its natural size.
  requested_height_ = apply_window_geometry(root);
  try_set_window_icon(root);

  // A toplevel's bindings also see its children's events: act on the toplevel only.
  bind_root("<Unmap>", commands_->add_binding(
                           [this](tk::Call& c) {
                             if (c.arg(0) == root) trace("Got month hide");
                           },
                           {"%W"}, guard()));
  bind_root("<Map>", commands_->add_binding(
                         [this](tk::Call& c) {
                           if (c.arg(0) != root) return;
                           trace("Got month unhide");
                           tk::Interp& tin = tk::Interp::current();
                           // The month's keys are bound on the toplevel, so it needs the focus
                           // once it appears.
                           tin.try_call({"focus", root});
                           if (RunningOnMacOS) {
                             tin.try_call({"raise", root});
                             tin.try_call({"focus", "-force", root});
                           }
                         },
                         {"%W"}, guard()));
  // Tk's packer hands out space in the order of packing, so the bars come first and the expanding
  // day grid gets what they leave. Packed earlier, the grid could squeeze the toolbar out of a
  // small window. The two lines made below refer to the grid's path and so come after it.
  make_top_bar();
  make_weekday_names();
  make_toolbar();
  bind_keys();
  make_day_grid();
  bind_keyboard();
  // Other windows leave notices_line_ null, which is why fill_events tests it before each refresh.
  if (root == ".") notices_line_ = std::make_unique<ViewNoticesLine>(root, child("days"));
  if (undo_enabled())
    delete_notice_ = std::make_unique<DeleteNoticeLine>(root, child("days"), [this] { undo_last_change(root); });

  // Leaving OpenMonthWindows when the toplevel goes keeps the list true
  // however the window was destroyed. The binding sits on our own day grid,
  // which goes with the toplevel, so it never outlives this window.
  const std::string grid = child("days");
  in.call({"bind", grid, "<Destroy>",
           commands_->add_binding(
               [this, grid](tk::Call& c) {
                 if (c.arg(0) != grid) return;
                 // Harmless when the window is no longer listed, as after close_all_month_windows
                 // has emptied the list or a clone's onQuit has taken itself out.
                 std::erase_if(OpenMonthWindows,
                               [this](const MonthWindowPtr& w) { return w.get() == this; });
               },
               {"%W"}, guard())});
}

void MonthWindow::make_top_bar() {
  tk::Interp& in = tk::Interp::current();
  const std::string bar = child("topbar");
  in.call({"frame", bar});
  in.call({"pack", bar, "-side", "top", "-fill", "x"});
  trybgconfig(bar, Configs.get(setting::rootbg));

  dateentry = bar + ".date";
  in.call({"entry", dateentry, "-width", 10});
  const LocaleCalendar* local = local_names_calendar();
  // This is real text in the entry, not a hint that vanishes when typing starts.
  in.call({dateentry, "insert", 0, local ? local->date_pattern() : "mm/dd/yyyy"});
  in.call({"pack", dateentry, "-side", "left"});
  in.call({"bind", dateentry, "<Return>",
           commands_->add([this](tk::Call&) { onGoToDate(); }, guard())});
  if (RunningOnAndroid)
    tryfontconfig(dateentry, Value("courier 7 normal"));
  else
    tryfontconfig(dateentry, Configs.get(setting::controlsfont));

  auto button = [&](const std::string& path, const char* text, const char* side,
                    std::function<void()> action) {
    // The action is moved into the command, because the helper's own parameter is gone by the time
    // the button is pressed.
    in.call({"button", path, "-text", text, "-relief", "ridge", "-command",
             commands_->add([action = std::move(action)](tk::Call&) { action(); }, guard())});
    in.call({"pack", path, "-side", side});
  };
  // Widgets packed to the right fill up from the edge inwards, so the first one ends outermost.
  // Read from left to right the right-hand side is Tandem, Clone, Calendars, Find, Help.
  button(bar + ".goto", "GoTo", "left", [this] { onGoToDate(); });
  button(bar + ".help", "Help", "right", [this] { onHelp(); });
  button(bar + ".find", "Find", "right", [this] { onFind(); });
  if (calendars_window_enabled()) button(bar + ".calendars", "Calendars", "right", [] { open_calendars_window(); });

  const std::string sub = bar + ".sub";
  in.call({"frame", sub});
  in.call({"pack", sub, "-side", "right"});
  button(sub + ".clone", "Clone", "right", [this] { onClone(); });
  tandemvar = std::make_unique<tk::Variable>(in, "0");
  const std::string tandem = sub + ".tandem";
  in.call({"checkbutton", tandem, "-text", "Tandem", "-relief", "ridge", "-variable",
           tandemvar->name(), "-command",
           commands_->add([this](tk::Call&) { onTandemFlip(); }, guard())});
  in.call({"pack", tandem, "-side", "right"});
  // A new window starts with the tandem state of the first one listed. Setting the variable moves
  // the check mark but does not run the button's command, so onTandemFlip is not called here.
  if (!OpenMonthWindows.empty()) tandemvar->set(OpenMonthWindows.front()->tandemvar->get());

  // The text is a filler until fill_days writes the title. The label is packed after both sides
  // and so takes the space left between them.
  monthlabel = bar + ".month";
  in.call({"label", monthlabel, "-text", "MMM YYYY", "-font", "times 12 bold italic",
           "-foreground", "white"});
  in.call({"pack", monthlabel, "-side", "top"});
  trybgconfig(monthlabel, Configs.get(setting::rootbg));
  tryfontconfig(monthlabel, Configs.get(setting::monthnamefont));

  for (const std::string& b : {bar + ".goto", bar + ".help", bar + ".find", sub + ".clone", bar + ".calendars"}) {
    // The Calendars button is made just when its setting is on, and configuring a missing widget
    // would fail.
    if (!in.exists(b)) continue;
    tryfontconfig(b, Configs.get(setting::controlsfont));
    killbtnpaddingmacos(b);
    killbtnbordermacos(b, Configs.get(setting::rootbg));
  }
  tryfontconfig(tandem, Configs.get(setting::controlsfont));
}

// Makes seven labels without text, .d0 to .d6; show_weekday_names writes them.
void MonthWindow::make_weekday_names() {
  tk::Interp& in = tk::Interp::current();
  const std::string names = child("daynames");
  in.call({"frame", names});
  in.call({"pack", names, "-side", "top", "-fill", "x"});
  trybgconfig(names, Configs.get(setting::rootbg));
  for (int i = 0; i < 7; ++i) {
    const std::string label = names + ".d" + std::to_string(i);
    in.call({"label", label, "-foreground", "white"});
    in.call({"pack", label, "-side", "left", "-expand", "yes"});
    trybgconfig(label, Configs.get(setting::rootbg));
    tryfontconfig(label, Configs.get(setting::daynamefont));
  }
  show_weekday_names();
}

void MonthWindow::show_weekday_names() {
  std::array<std::string, 7> row = weekday_row(viewdate.first_weekday());
  // Paging rarely changes these names, so an equal row costs no Tk call. The new row is remembered
  // after the labels have taken it.
  if (row == weekday_names_) return;
  tk::Interp& in = tk::Interp::current();
  for (int i = 0; i < 7; ++i)
    in.call({child("daynames") + ".d" + std::to_string(i), "configure", "-text", row[static_cast<std::size_t>(i)]});
  weekday_names_ = std::move(row);
}

void MonthWindow::make_toolbar() {
  tk::Interp& in = tk::Interp::current();
  const std::string bar = child("toolbar");
  in.call({"frame", bar});
  in.call({"pack", bar, "-side", "bottom", "-fill", "x"});
  trybgconfig(bar, Configs.get(setting::rootbg));
  struct Spec {
    const char* name;
    const char* text;
    const char* side;
    void (MonthWindow::*action)();
  };
  // As in the top bar, the first one packed to a side is outermost: NextMo comes before PrevMo
  // here so that the bar reads PrevYr, NextYr, Today, PrevMo, NextMo.
  const Spec specs[] = {{"prevyr", "PrevYr", "left", &MonthWindow::onPrevYearButton},
                        {"nextyr", "NextYr", "left", &MonthWindow::onNextYearButton},
                        {"nextmo", "NextMo", "right", &MonthWindow::onNextMonthButton},
                        {"prevmo", "PrevMo", "right", &MonthWindow::onPrevMonthButton},
                        {"today", "Today", "top", &MonthWindow::onTodayButton}};
  for (const Spec& s : specs) {
    const std::string path = bar + "." + s.name;
    // The method pointer is copied into the command, since specs is gone when the button is
    // pressed.
    in.call({"button", path, "-text", s.text, "-relief", "ridge", "-command",
             commands_->add([this, action = s.action](tk::Call&) { (this->*action)(); },
                            guard())});
    in.call({"pack", path, "-side", s.side, "-padx", 0, "-pady", 0});
    tryfontconfig(path, Configs.get(setting::controlsfont));
    killbtnpaddingmacos(path);
    killbtnbordermacos(path, Configs.get(setting::rootbg));
  }
}

// A toplevel's bindings also fire for keys pressed in its child widgets, so these act while the
// focus is in the date entry or an event entry too. Choose new sequences with typing in mind.
void MonthWindow::bind_keys() {
  struct Key {
    const char* sequence;
    void (MonthWindow::*action)();
  };
  const Key keys[] = {{"<Up>", &MonthWindow::onPrevMonthButton},
                      {"<Down>", &MonthWindow::onNextMonthButton},
                      {"<Shift-Up>", &MonthWindow::onPrevYearButton},
                      {"<Shift-Down>", &MonthWindow::onNextYearButton},
                      {"<Escape>", &MonthWindow::onTodayButton},
                      {"<Control-s>", &MonthWindow::onSaveNow}};
  for (const Key& k : keys)
    bind_root(k.sequence,
              commands_->add([this, action = k.action](tk::Call&) { (this->*action)(); },
                             guard()));
  if (calendars_window_enabled())
    bind_root("<Control-l>", commands_->add([](tk::Call&) { open_calendars_window(); }, guard()));
  // Leaves the function, so a key that does not depend on undo has to be bound above this line.
  if (!undo_enabled()) return;
  const std::string undo = commands_->add([this](tk::Call&) { undo_last_change(root); }, guard());
  const std::string redo = commands_->add([this](tk::Call&) { redo_last_change(root); }, guard());
  bind_root("<Control-z>", undo);
  bind_root("<Control-Z>", redo);  // with Shift
  bind_root("<Control-y>", redo);
}

void MonthWindow::bind_keyboard() {
  // Without the setting keys_ stays null and none of its keys are bound.
  if (!keyboard_enabled()) return;
  // MonthKeys binds through bind_root, so its sequences are unbound by the destructor along with
  // the others.
  keys_ = std::make_unique<MonthKeys>(*this, guard(), [this](const std::string& sequence, const std::string& script) {
    bind_root(sequence, script);
  });
}

void MonthWindow::make_day_grid() {
  tk::Interp& in = tk::Interp::current();
  const std::string grid = child("days");
  in.call({"frame", grid});
  in.call({"pack", grid, "-side", "top", "-expand", "yes", "-fill", "both"});
  daywidgets.clear();
  daywidgets.reserve(GRID_CELLS);
  for (int week = 0; week < MAXWEEKS; ++week) {
    for (int weekday = 0; weekday < 7; ++weekday) {
      // Cells are numbered row by row: week 2, weekday 3 is cell 2 * 7 + 3 = 17, with the path
      // ".days.d17" in the main window. The same number goes to the click commands and to
      // viewdate.
      const int index = week * 7 + weekday;
      const std::string frame = grid + ".d" + std::to_string(index);
      const std::string label = frame + ".n";
      // The border of 2 at top and bottom is the 4 pixels that entries_per_cell takes off; change
      // both together.
      in.call({"frame", frame, "-borderwidth", 2, "-relief", "raised"});
      in.call({"grid", frame, "-row", week, "-column", weekday, "-sticky", "nsew"});
      // The plain day background: daysbg, or the fallback when it is not set.
      colorize_day(frame);
      // The index is a filler; fill_days puts the day's number here.
      in.call({"label", label, "-text", std::to_string(index)});
      in.call({"pack", label, "-side", "top", "-fill", "x"});
      colorize_day(label);
      tryfontconfig(label, Configs.get(setting::daysfont));
      register_day_actions(frame, label, index);
      // Pushed in index order, because daywidgets[i] is looked up by cell index everywhere else.
      daywidgets.push_back({frame, label});
      // How many entries a cell holds follows its size.
      if (index == 0)
        in.call({"bind", frame, "<Configure>",
                 commands_->add([this](tk::Call&) { refit_events(); }, guard())});
    }
  }
  // Tk frees a default font or colour as soon as no widget uses it, and an
  // event entry replaces the entry defaults at once: without one bare entry
  // holding them, every entry of a fill would reload them (fontconfig, X
  // round trips). The same holds for the labels' defaults and a cell's
  // "+N more" line. These two are never shown.
  in.call({"entry", grid + ".defaults"});
  in.call({"label", grid + ".label_defaults"});
  // Equal weights in one uniform group keep the rows the same height, and the loop below does so
  // for the widths. That is why the size of cell 0, with its one <Configure> binding, can stand
  // for the whole grid.
  for (int row = 0; row < MAXWEEKS; ++row)
    in.call({"grid", "rowconfigure", grid, row, "-weight", 1, "-uniform", "a"});
  for (int col = 0; col < 7; ++col)
    in.call({"grid", "columnconfigure", grid, col, "-weight", 1, "-uniform", "a"});
}

void MonthWindow::register_day_actions(const std::string& dayfrm, const std::string& daylab,
                                       int reldaynum) {
  tk::Interp& in = tk::Interp::current();
  // One command per action and window; the cell index is our own number,
  // passed as a word after the command name.
  if (day_commands_.empty()) {
    // The commands are made for the first cell and shared by the rest. Tk runs a script such as
    // "name 17", and arg_int(0) then reads 17.
    day_commands_["create"] =
        commands_->add([this](tk::Call& c) { onLeftClick_Day__Create(c.arg_int(0)); }, guard());
    day_commands_["select"] = commands_->add(
        [this](tk::Call& c) { onLeftClick_DayNum__Select(c.arg_int(0)); }, guard());
    day_commands_["shade"] =
        commands_->add([this](tk::Call& c) { set_and_shade_rel_day(c.arg_int(0)); }, guard());
    day_commands_["paste"] =
        commands_->add([this](tk::Call& c) { onRightClick_Day__Paste(c.arg_int(0)); }, guard());
  }
  // The leading blank separates the command's name from the number: cell 17 gives " 17".
  std::string cell(1, ' ');
  cell += std::to_string(reldaynum);
  auto bind = [&](const std::string& widget, const char* sequence, const char* action) {
    in.call({"bind", widget, sequence, day_commands_[action] + cell});
  };
  // A setting that is not text, or names neither mode, leaves the left button unbound; the paste
  // bindings below are made anyway.
  const Value& mode = Configs.get(setting::clickmode);
  const std::string clickmode = mode.is_text() ? mode.as_text() : "";
  if (clickmode == "touch") {
    bind(dayfrm, "<Button-1>", "create");
    bind(daylab, "<Button-1>", "select");
  } else if (clickmode == "mouse") {
    // Tk runs the single binding on the first press and the more exact double binding on the
    // second, so a double click first shades the day and then acts on it.
    bind(dayfrm, "<Button-1>", "shade");
    bind(daylab, "<Button-1>", "shade");
    bind(dayfrm, "<Double-1>", "create");
    bind(daylab, "<Double-1>", "select");
  }
  for (const std::string& w : {dayfrm, daylab}) {
    bind(w, "<Button-3>", "paste");
    if (RunningOnMacOS || RunningOnAndroid) {
      // More exact than <Button-1>, so Tk prefers it: a Control click pastes without shading or
      // creating.
      bind(w, "<Control-Button-1>", "paste");
      bind(w, "<Button-2>", "paste");
    }
  }
}

void MonthWindow::fill_days() {
  tk::Interp& in = tk::Interp::current();
  // The cells' colours and numbers go to Tk at the end, one configure per
  // widget that changes.
  DayCellLooks::Batch batch(day_looks_);
  // Puts every cell back to the plain background first, because a cell that was black or shaded
  // for the previous month may be an ordinary day now.
  for (const auto& cell : daywidgets) {
    colorize_day(cell.frame);
    colorize_day(cell.label);
  }
  const std::string title = month_title(viewdate.year(), viewdate.month(), RunningOnAndroid);
  in.call({monthlabel, "configure", "-text", title});
  if (RunningOnAndroid) in.call({"wm", "title", root, window_title(windowtype) + ": " + title});
  // The grid may now start on another weekday (the setting read anew).
  show_weekday_names();
  static const Value black("black");
  // The lambda handed to day_looks_ does the change in Tk and returns whether it worked. Changing
  // a cell's look past day_looks_ would leave what it has on record wrong.
  auto set_black = [&](const std::string& widget, const char* option) {
    day_looks_.set(widget, option, black, [&] {
      in.call({widget, "configure", option, "black"});
      return true;
    });
  };
  for (int i = 0; i < GRID_CELLS && i < static_cast<int>(daywidgets.size()); ++i) {
    const auto& cell = daywidgets[i];
    const int day = viewdate.index_to_day(i);
    // Cells before the 1st and after the last day go black. Their label keeps its old number,
    // which black on black hides.
    if (day == 0) {
      set_black(cell.frame, "-background");
      set_black(cell.label, "-background");
      set_black(cell.label, "-foreground");
    } else {
      const Value& daysfg = Configs.get(setting::daysfg);
      day_looks_.set(cell.label, "-foreground", daysfg,
                     [&] { return tryfgconfig(cell.label, daysfg); });
      day_looks_.set(cell.label, "-text", Value(day), [&] {
        in.call({cell.label, "configure", "-text", day});
        return true;
      });
    }
  }
  // The remembered cell belongs to the previous month. Without this, shade_current_day would give
  // it the plain background again, and a cell just blackened as outside the month would stand out.
  prior_shaded_day.clear();
  shade_current_day();
  mark_today();
}

void MonthWindow::mark_today() {
  if (!today_mark_) return;
  const Edate today = local_today();
  // day_to_index knows just a day number, so the month is compared first; -1 then takes the path
  // that clears the mark.
  const int index = shows_month_of(today) ? viewdate.day_to_index(today.day) : -1;
  if (index < 0 || index >= static_cast<int>(daywidgets.size())) {
    today_mark_->mark("", "");
    return;
  }
  today_mark_->mark(daywidgets[index].frame, daywidgets[index].label);
}

// Returns whether the colour was taken.
bool MonthWindow::set_day_background(const std::string& widget, const Value& color) {
  return day_looks_.set(widget, "-background", color,
                        [&] { return trybgconfig(widget, color); });
}

void MonthWindow::colorize_day(const std::string& widget) {
  const Value& daysbg = Configs.get(setting::daysbg);
  if (!daysbg.is_unset()) {
    set_day_background(widget, daysbg);
    return;
  }
  tk::Interp& in = tk::Interp::current();
  auto& known = system_button_face_known();
  // Not asked yet counts as worth a try. Once the name has failed, later widgets go straight to
  // GRAY without another failing call.
  if (known.value_or(true)) {
    static const Value face("SystemButtonFace");
    const bool ok = day_looks_.set(widget, "-background", face, [&] {
      return in.try_call({widget, "configure", "-background", "SystemButtonFace"});
    });
    if (!known) known = ok;
    if (ok) return;
  }
  set_day_background(widget, Configs.get(setting::GRAY));
}

void MonthWindow::shade_current_day() { shade_current_day(current_day_color()); }

// Moves the shading to viewdate's day: the cell shaded before gets its plain look back, then the
// new frame is coloured. The number label keeps its own background.
void MonthWindow::shade_current_day(const Value& shadecolor) {
  if (!prior_shaded_day.empty()) colorize_day(prior_shaded_day);
  const int index = viewdate.day_to_index(viewdate.day());
  // Without a cell for the day, no cell is shaded.
  if (index < 0 || index >= static_cast<int>(daywidgets.size())) return;
  const std::string& frame = daywidgets[index].frame;
  set_day_background(frame, shadecolor.is_unset() ? Configs.get(setting::GRAY) : shadecolor);
  prior_shaded_day = frame;
}

void MonthWindow::set_and_shade_day(int truedaynum) {
  // Has to come first, as shade_current_day takes the day from viewdate.
  viewdate.setday(truedaynum);
  shade_current_day();
}

void MonthWindow::set_and_shade_rel_day(int reldaynum) {
  const int day = viewdate.index_to_day(reldaynum);
  // A click on a black cell gives a day outside the month and leaves the selection alone.
  if (!ViewDateManager::trueday_is_in_month(day)) return;
  set_and_shade_day(day);
}

// Needed before a date's day goes to day_to_index: the 5th of another month would otherwise land
// in this month's cell for the 5th.
bool MonthWindow::shows_month_of(const Edate& date) const {
  return date.month == viewdate.month() && date.year == viewdate.year();
}

// How many entry lines fit under a cell's number, at least 1. A cell 120 high with a label of 20
// leaves 120 - 20 - 4 = 96, and entries of 22 then fit 96 / 22 = 4 times.
std::size_t MonthWindow::entries_per_cell() {
  tk::Interp& in = tk::Interp::current();
  if (daywidgets.empty()) return 1;
  const std::string grid = child("days");
  // One unshown entry in the entries' font tells an entry's height.
  const std::string probe = grid + ".probe";
  // Made once and used again by later calls. As a child of the grid it goes when the grid does.
  if (!in.exists(probe)) in.call({"entry", probe, "-relief", "ridge"});
  // Read without a warning: the entries themselves warn for a missing one.
  if (Configs.has(setting::daysfont)) {
    const Value& font = Configs.get(setting::daysfont);
    if (!font.is_empty()) in.try_call({probe, "configure", "-font", tk::value_word(font)});
  }
  if (RunningOnMacOS) in.try_call({probe, "configure", "-highlightthickness", 0});
  // At least 1, because pixels answers 0 on failure and this is the divisor below.
  const int entry_height = std::max(1, pixels({"winfo", "reqheight", probe}));
  const int label_height = pixels({"winfo", "reqheight", daywidgets[0].label});
  int cell_height = 0;
  if (requested_height_ > 0) {
    // A window of a set size: its cells as they stand, or as they will
    // stand once it is shown.
    if (pixels({"winfo", "ismapped", grid}) == 1) {
      // Once mapped, the real height counts, as the user may have resized the window since.
      cell_height = pixels({"winfo", "height", daywidgets[0].frame});
    } else {
      int bars = 0;
      for (const char* name : {"topbar", "daynames", "toolbar"})
        bars += pixels({"winfo", "reqheight", child(name)});
      cell_height = (requested_height_ - bars) / MAXWEEKS;
    }
  } else {
    // A window of its natural size grows with its cells, as far as the
    // screen can show it.
    cell_height = pixels({"winfo", "screenheight", root});
  }
  // May be negative in a tiny window. The lower bound of 1 is applied before the cast, since a
  // negative number made unsigned would become a huge count.
  const int room = cell_height - label_height - 4;  // the frame's raised border
  return static_cast<std::size_t>(std::max(1, room / entry_height));
}

std::pair<Edate, Edate> month_shown(const ViewDateManager& viewdate) {
  // The year matters for February: 2024 gives 2/1/2024 to 2/29/2024. Edate takes month, day, year.
  const int last_day = ical::days_in_month(viewdate.year(), viewdate.month());
  return {Edate(viewdate.month(), 1, viewdate.year()), Edate(viewdate.month(), last_day, viewdate.year())};
}

// Collects the days that have events, cut to what a cell holds, and hands them to entries_ in one
// call. It also notes fitted_ and most_in_a_day_, from which refit_events decides whether a new
// size matters.
void MonthWindow::fill_events() {
  std::vector<EventEntries::Day> days;
  const auto [first, last] = month_shown(viewdate);
  const std::vector<DayOccurrences> shown = shown_days(first, last);
  const bool showtimes = shown_settings().showtimes;
  const std::size_t fit = entries_per_cell();
  fitted_ = fit;
  most_in_a_day_ = 0;
  for (const DayOccurrences& on_day : shown) {
    if (on_day.occurrences.empty()) continue;
    const int index = viewdate.day_to_index(on_day.date.day);
    if (index < 0 || index >= static_cast<int>(daywidgets.size())) continue;
    const std::size_t count = on_day.occurrences.size();
    most_in_a_day_ = std::max(most_in_a_day_, count);
    // Entries only for what the cell shows; the last line then tells how
    // many more the day list holds.
    const std::size_t shown_count = count <= fit ? count : fit - 1;
    // The last field is the number left out. With room for 4, a day of 4 shows them all and leaves
    // out 0; a day of 7 shows 3 and leaves 4 for the last line. With room for 1, a day of 3 shows
    // none and its line stands for 3.
    EventEntries::Day day{daywidgets[index].frame, on_day.date, {}, {}, count - shown_count};
    day.records.reserve(shown_count);
    for (std::size_t i = 0; i < shown_count; ++i) {
      const Occurrence& o = on_day.occurrences[i];
      day.records.push_back(o.record);
      if (showtimes) {
        // Takes effect in the first round; without showtimes the prefixes stay empty.
        day.prefixes.resize(shown_count);
        day.prefixes[i] = shown_prefix(o, true);
      }
    }
    days.push_back(std::move(day));
  }
  entries_->fill(days);
  // Asking for the month is what finds what cannot be shown; the main
  // window tells it, whichever window asked (it may not be listed yet).
  if (notices_line_) notices_line_->refresh();
  for (const MonthWindowPtr& w : OpenMonthWindows)
    if (w->notices_line_) w->notices_line_->refresh();
}

void MonthWindow::refit_events() {
  // 0 means nothing was filled yet, as entries_per_cell gives at least 1. A <Configure> that comes
  // before the first fill has nothing to refit.
  if (fitted_ == 0) return;
  const std::size_t fit = entries_per_cell();
  // Say the fullest day has 3 events. Going from 5 lines to 4, 3 > 4 is false and the new number
  // is just noted; going from 5 to 2, 3 > 2 holds and the month is filled again.
  if (fit == fitted_) return;
  // Only a cell that was cut, or would be now, looks different.
  if (most_in_a_day_ > std::min(fit, fitted_)) fill_events();
  else fitted_ = fit;
}

// Returns the path of the entry that shows the event, or "" when its date has no cell here.
std::string MonthWindow::show_new_event(const Edate& edate, const EventDataPtr& icsdata) {
  if (!shows_month_of(edate)) return "";
  const int index = viewdate.day_to_index(edate.day);
  if (index < 0 || index >= static_cast<int>(daywidgets.size())) return "";
  const std::string& frame = daywidgets[index].frame;
  // A crowded cell counts it into its last line.
  if (!entries_->more_line(frame).empty() ||
      entries_->in_cell(frame) + 1 > fitted_) {
    // The refill decides anew which events get an entry, so this event's entry is looked up
    // afterwards.
    fill_events();
    return entry_for(*icsdata);
  }
  // With room to spare one entry is added, without asking for the whole month again.
  return add_event_entry(frame, edate, icsdata);
}

// The pointer's position matters to CUTCOPY alone, which passes it on; the other two ignore it.
void MonthWindow::on_entry_action(EventEntries::Action action, const std::string& entry,
                                  const Edate& edate, const EventDataPtr& icsdata, int rootx,
                                  int rooty) {
  switch (action) {
    case EventEntries::EDIT: onLeftClick_Event__Edit(edate, icsdata, entry); break;
    case EventEntries::RETURN_KEY: onReturn_Event__Update(entry, icsdata); break;
    case EventEntries::CUTCOPY:
      onRightClick_Event__CutCopy(rootx, rooty, edate, icsdata, entry);
      break;
  }
}

// ---- the handlers of buttons, keys and clicks: navigation, click actions
// and the quit sequence do the work ----

void MonthWindow::refill_display() {
  fill_days();
  fill_events();
  // Has Tk redraw now rather than when the event loop is next idle, without handling waiting keys
  // or clicks.
  tk::Interp::current().update_idletasks();
}

void MonthWindow::onNextMonthButton() { page_windows(*this, PageStep::NextMonth); }
void MonthWindow::onPrevMonthButton() { page_windows(*this, PageStep::PrevMonth); }
void MonthWindow::onNextYearButton() { page_windows(*this, PageStep::NextYear); }
void MonthWindow::onPrevYearButton() { page_windows(*this, PageStep::PrevYear); }
void MonthWindow::onTodayButton() { go_to_today(*this); }
void MonthWindow::onGoToDate(const std::string& datetxt) { go_to_date(*this, datetxt); }
MonthWindowPtr MonthWindow::onClone() { return open_clone(*this); }
void MonthWindow::onTandemFlip() { flip_tandem(*this); }
// False as well before make_top_bar has made the variable.
bool MonthWindow::tandem_on() const { return tandemvar && tandemvar->get_int() != 0; }
void MonthWindow::onQuit() { quit_sequence(root); }
void MonthWindow::onSaveNow() { save_now(root); }

void MonthWindow::onHelp() { open_help(); }

void MonthWindow::onFind() {
  if (find_opener) find_opener(*this);
}

// Like the two below, takes a cell's index and not a day of the month.
void MonthWindow::onLeftClick_Day__Create(int reldaynum) { create_on_day(*this, reldaynum); }
void MonthWindow::onLeftClick_DayNum__Select(int reldaynum) { select_day(*this, reldaynum); }
void MonthWindow::onRightClick_Day__Paste(int reldaynum) { paste_on_day(*this, reldaynum); }
void MonthWindow::onLeftClick_Event__Edit(Edate edate, EventDataPtr icsdata,
                                          std::string entry_or_empty) {
  // The record and the path are this method's own copies, so they stay valid if the entries are
  // filled anew during the edit.
  edit_event(*this, edate, std::move(icsdata), std::move(entry_or_empty));
}
void MonthWindow::onRightClick_Event__CutCopy(int rootx, int rooty, Edate edate,
                                              EventDataPtr icsdata, std::string entry) {
  cut_copy_event(*this, rootx, rooty, edate, std::move(icsdata), std::move(entry));
}
void MonthWindow::onReturn_Event__Update(std::string entry, EventDataPtr icsdata) {
  // The refill the commit may cause shows the summary as stored, not the
  // text typed (which may hold a time typed over).
  struct Committing {
    // The mark is cleared in a destructor so that it goes on every way out, an exception included.
    EventEntries& entries;
    ~Committing() { entries.set_committing({}); }
  } committing{*entries_};
  // Must precede the update, which may refill and also takes entry by move.
  entries_->set_committing(entry);
  update_typed_summary(*this, std::move(entry), std::move(icsdata));
}
void MonthWindow::onLeftClick_More__List(Edate date) { open_day_list(*this, date); }

void MonthWindow::onDrop_Event__Move(const std::string& entry, const std::string& frame, bool copy) {
  Edate from;
  // Entry and frame are looked up at the moment of the drop. A drop that hits no day cell, or an
  // entry that shows nothing now, changes nothing.
  const EventDataPtr* shown = record_for_entry(entry, &from);
  const auto target = day_of_cell(frame);
  if (!shown || !target) return;
  const EventDataPtr record = *shown;  // the drop fills the cells anew
  drop_event(*this, record, from, target->second, copy);
}

void MonthWindowClone::onQuit() {
  // Leaves the list at once, so nobody walking it meets a window being closed. The share given to
  // keep_until_destroyed still holds the object, which is what makes reading root on the next line
  // possible.
  std::erase_if(OpenMonthWindows, [this](const MonthWindowPtr& w) { return w.get() == this; });
  tk::Interp::current().try_call({"destroy", root});
}

}  // namespace mobrin
