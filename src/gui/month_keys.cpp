/*
 * Binds a month window's keys in two layers. Keys bound through bind_root move the shaded day, run
 * commands and start a walk through that day's event entries with Tab. The walked entry carries an
 * extra bind tag with keys of its own, to open or delete the event. start_walk and end_walk are a
 * pair: the first saves the entry's ring and adds the tag, the second puts both back, and
 * `walked_` names the one entry marked in between, or is empty.
 */
#include "gui/month_keys.h"

#include <algorithm>

#include "base/trace.h"
#include "gui/click_state.h"
#include "gui/month_window.h"
#include "gui/navigation.h"
#include "gui/occurrence_edits.h"
#include "gui/quit_sequence.h"
#include "gui/tk/interp.h"
#include "ical/datetime.h"

namespace mobrin {
namespace {

// Keys a walked entry lets pass without turning back into a text field:
// the modifiers pressed on the way to Shift-Tab or Control-z.
bool is_modifier(const std::string& keysym) {
  static const char* const names[] = {"Shift_L",   "Shift_R", "Control_L", "Control_R", "Alt_L",
                                      "Alt_R",     "Meta_L",  "Meta_R",    "Super_L",   "Super_R",
                                      "Caps_Lock", "ISO_Level3_Shift", "Num_Lock"};
  return std::find(std::begin(names), std::end(names), keysym) != std::end(names);
}

// The focus ring a walked entry shows.
constexpr const char* WALK_RING_COLOR = "#1a5fb4";
constexpr int WALK_RING_THICKNESS = 2;

}  // namespace

MonthKeys::MonthKeys(MonthWindow& window, std::weak_ptr<const void> guard, const BindRoot& bind_root)
    : window_(window), guard_(std::move(guard)) {
  // Each instance gets a tag of its own, so that the bindings of one month window do not act on
  // entries walked in another.
  static unsigned long serial = 0;
  tag_ = "MobrinWalk" + std::to_string(++serial);
  tk::Interp& in = tk::Interp::current();

  // Keys of the window: they act only when the focus is not in a text field.
  auto window_key = [&](const char* sequence, std::function<void()> action) {
    bind_root(sequence, commands_.add_binding(
                            [this, action = std::move(action)](tk::Call& c) {
                              // Returning with c.stop unset leaves the key to the text field,
                              // where Left or Home moves the cursor.
                              if (!for_window(c.arg(0))) return;
                              action();
                              c.stop = true;
                            },
                            {"%W"}, guard_));
  };
  window_key("<Left>", [this] { move_day(-1); });
  window_key("<Right>", [this] { move_day(1); });
  window_key("<Home>", [this] { window_.onTodayButton(); });
  window_key("<Return>", [this] { open_shaded_day(); });
  window_key("<KP_Enter>", [this] { open_shaded_day(); });

  // Commands: also from a text field, as Control-s and Control-z are.
  auto command_key = [&](const char* sequence, std::function<void()> action) {
    bind_root(sequence, commands_.add_binding(
                            [action = std::move(action)](tk::Call& c) {
                              action();
                              c.stop = true;
                            },
                            {}, guard_));
  };
  command_key("<Control-n>", [this] { create_on_shaded_day(); });
  command_key("<Control-f>", [this] { window_.onFind(); });
  command_key("<Control-g>", [this] { focus_date_entry(); });
  command_key("<F1>", [this] { window_.onHelp(); });

  // Tab walks from the window itself or from one of its event entries; in
  // the date entry, or on a day without events, it moves the focus on
  // through the controls as everywhere else.
  auto tab_key = [&](const char* sequence, int step) {
    bind_root(sequence, commands_.add_binding(
                            [this, step](tk::Call& c) {
                              const std::string& w = c.arg(0);
                              if (w != window_.root && !window_.record_for_entry(w)) return;
                              // Stops the key only when the walk took it; otherwise Tk's own Tab
                              // traversal goes ahead.
                              c.stop = walk(w, step);
                            },
                            {"%W"}, guard_));
  };
  tab_key("<Tab>", 1);
  tab_key("<Shift-Tab>", -1);
  tab_key("<ISO_Left_Tab>", -1);  // Shift-Tab as X11 names it

  // The walked entry's own keys, ahead of the text field's.
  const std::string open = commands_.add_binding(
      [this](tk::Call& c) {
        const std::string entry = c.arg(0);
        c.stop = true;
        open_walked(entry);
      },
      {"%W"}, guard_);
  // Within one tag Tk runs only the most specific binding, so these keys and Delete do not also
  // set off the general <Key> binding below.
  for (const char* seq : {"<Return>", "<KP_Enter>", "<space>"}) in.call({"bind", tag_, seq, open});
  in.call({"bind", tag_, "<Delete>", commands_.add_binding(
                                         [this](tk::Call& c) {
                                           const std::string entry = c.arg(0);
                                           c.stop = true;
                                           delete_walked(entry);
                                         },
                                         {"%W"}, guard_)});
  // Any other key or a click: the entry is a text field again.
  in.call({"bind", tag_, "<Key>", commands_.add_binding(
                                      [this](tk::Call& c) {
                                        // Tab is no modifier, so it ends the walk here too. The
                                        // window's Tab binding can still go on from there, because
                                        // walk finds its place by the widget and not by `walked_`.
                                        if (!is_modifier(c.arg(0))) end_walk();
                                      },
                                      {"%K"}, guard_)});
  const std::string leave = commands_.add_binding([this](tk::Call&) { end_walk(); }, {}, guard_);
  in.call({"bind", tag_, "<Button>", leave});
  in.call({"bind", tag_, "<FocusOut>", leave});
}

MonthKeys::~MonthKeys() {
  if (!tk::Interp::exists()) return;
  // The entry gets its look and tags back first; then the tag's bindings are emptied while
  // commands_, which they call, still exists.
  end_walk();
  tk::Interp& in = tk::Interp::current();
  for (const char* seq : {"<Return>", "<KP_Enter>", "<space>", "<Delete>", "<Key>", "<Button>", "<FocusOut>"})
    in.try_call({"bind", tag_, seq, ""});
}

bool MonthKeys::for_window(const std::string& widget) const {
  if (modal_dialog_open) return false;
  tk::Interp& in = tk::Interp::current();
  if (!in.exists(widget)) return false;
  const std::string cls = in.call({"winfo", "class", widget});
  return cls != "Entry" && cls != "Text" && cls != "Spinbox" && cls != "TEntry";
}

void MonthKeys::move_day(int step) {
  ViewDateManager& view = window_.viewdate;
  const int last = ical::days_in_month(view.year(), view.month());
  const int day = view.day() + step;
  // From the 31st of January a step of 1 gives 32, past the last day: the window pages on and the
  // 1st is shaded. From the 1st of March a step of -1 gives 0, and the last day of February is
  // shaded.
  if (day >= 1 && day <= last) {
    window_.set_and_shade_day(day);
    return;
  }
  // Past the month's edge: the window pages (with Tandem, every window),
  // and the shading goes to the neighbouring day.
  const int month = view.month(), year = view.year();
  page_windows(window_, step < 0 ? PageStep::PrevMonth : PageStep::NextMonth);
  if (view.month() == month && view.year() == year) return;  // refused at the years' end
  window_.set_and_shade_day(step < 0 ? ical::days_in_month(view.year(), view.month()) : 1);
}

void MonthKeys::open_shaded_day() {
  trace("Got Day Return");
  window_.onLeftClick_DayNum__Select(window_.shaded_index());
}

void MonthKeys::create_on_shaded_day() {
  // Command keys skip the for_window test, so an open modal dialog has to be checked for here.
  if (modal_dialog_open) return;
  window_.onLeftClick_Day__Create(window_.shaded_index());
}

void MonthKeys::focus_date_entry() {
  if (modal_dialog_open) return;
  tk::Interp& in = tk::Interp::current();
  in.call({"focus", window_.dateentry});
  // With the whole text selected, the first key typed replaces the old date.
  in.call({window_.dateentry, "selection", "range", 0, "end"});
  in.call({window_.dateentry, "icursor", "end"});
}

bool MonthKeys::walk(const std::string& widget, int step) {
  if (modal_dialog_open) return false;
  const int index = window_.shaded_index();
  // The shaded index may lie outside the day widgets; then there is nothing to walk and the key is
  // passed on.
  if (index < 0 || index >= static_cast<int>(window_.daywidgets.size())) return false;
  const std::vector<std::string>& entries = window_.entries_in(window_.daywidgets[index].frame);
  if (entries.empty()) return false;
  const auto at = std::find(entries.begin(), entries.end(), widget);
  const int count = static_cast<int>(entries.size());
  int next = 0;
  // Coming from the window itself or from another day's entry, Tab starts at the first event and
  // Shift-Tab at the last. Inside the day the walk wraps around: with 3 entries, a step of -1 from
  // the first gives (0 - 1 + 3) % 3 = 2. Adding the count keeps the remainder from going negative.
  if (at == entries.end()) next = step > 0 ? 0 : count - 1;
  else next = (static_cast<int>(at - entries.begin()) + step + count) % count;
  start_walk(entries[static_cast<std::size_t>(next)]);
  return true;
}

void MonthKeys::start_walk(const std::string& entry) {
  // Takes the tag off the previous entry before the focus moves, so that entry's FocusOut does not
  // end the walk being started.
  end_walk();
  tk::Interp& in = tk::Interp::current();
  if (!in.exists(entry)) return;
  // Must be read before the ring is set, as end_walk restores these values.
  saved_thickness_ = in.call({entry, "cget", "-highlightthickness"});
  saved_color_ = in.call({entry, "cget", "-highlightcolor"});
  in.call({entry, "configure", "-highlightthickness", WALK_RING_THICKNESS, "-highlightcolor", WALK_RING_COLOR});
  const tk::Obj tags = in.call_obj({"bindtags", entry});
  // Put first in the list, so the tag's bindings run before those of the Entry class and can stop
  // a space or Delete from editing the text.
  in.call({"bindtags", entry, in.call_obj({"linsert", tags, 0, tag_})});
  walked_ = entry;
  in.call({"focus", entry});
  in.call({entry, "icursor", "end"});
  // Shows the start of a long text, although the cursor is at its end.
  in.call({entry, "xview", "moveto", 0});
}

void MonthKeys::end_walk() {
  if (walked_.empty()) return;
  // Cleared before any Tk call, so that a nested end_walk returns at once.
  const std::string entry = std::exchange(walked_, std::string());
  tk::Interp& in = tk::Interp::current();
  // A refill may have destroyed the entry; then there is no look to restore.
  if (!in.exists(entry)) return;
  in.try_call({entry, "configure", "-highlightthickness", saved_thickness_, "-highlightcolor", saved_color_});
  const tk::Obj tags = in.call_obj({"bindtags", entry});
  // Rebuilds the list without this tag and keeps the others in their order.
  in.call({"bindtags", entry, in.call_obj({"lsearch", "-exact", "-all", "-inline", "-not", tags, tag_})});
}

void MonthKeys::open_walked(const std::string& entry) {
  Edate date;
  const EventDataPtr* shown = window_.record_for_entry(entry, &date);
  if (!shown || modal_dialog_open) return;
  // Held by value, since `shown` points at what the window keeps for the entry, and that may
  // change while the dialog is open.
  const EventDataPtr record = *shown;
  end_walk();
  trace("Got Event Open key");
  window_.onLeftClick_Event__Edit(date, record, entry);
  // Back from the dialog, the walk goes on where it was, when the entry
  // still shows the event.
  tk::Interp& in = tk::Interp::current();
  // Looked up afresh, because the entry may be gone or show another event after the edit.
  const EventDataPtr* still = in.exists(entry) ? window_.record_for_entry(entry) : nullptr;
  if (still && *still == record) start_walk(entry);
}

void MonthKeys::delete_walked(const std::string& entry) {
  Edate date;
  const EventDataPtr* shown = window_.record_for_entry(entry, &date);
  // Unlike opening, deleting is also refused once quitting is confirmed.
  if (!shown || modal_dialog_open || quit_confirmed()) return;
  const EventDataPtr record = *shown;
  end_walk();
  trace("Got Event Delete key");
  ModalDialogScope dialog_guard;
  const std::string root = window_.root;
  // After a removal the focus goes to the window itself, from where Tab starts a new walk;
  // try_call, as the window may be gone by then.
  if (remove_shown(root, date, record, "Delete")) tk::Interp::current().try_call({"focus", root});
}

}  // namespace mobrin
