/*
 * Formats due reminders as text and shows them in Tk windows, either one reminder with answer
 * buttons or a list shared by all calls with the same title. Each window's state lives in a shared
 * owner that is handed to keep_until_destroyed, while button commands hold only a raw pointer and
 * a weak guard. An answer first takes what it needs out of that state, then destroys the window,
 * then runs the callback. A list that is still open is found again through list_windows() and
 * extended.
 */
#include "gui/reminder_windows.h"

#include <cstdio>
#include <map>
#include <memory>

#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/styling.h"
#include "gui/tk/command.h"
#include "gui/tk/interp.h"
#include "store/civil_time.h"
#include "store/view_notices.h"
#include "store/zones.h"

namespace mobrin {

namespace {

const char* const WEEKDAYS[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 was a Thursday

// Gives "Today 09:30", "Tomorrow, all day" or "Fri 12/18/2026 09:30", and an empty string when the
// start has year 0, which callers check before adding a separator. Today is the local calendar day
// of `now`, so 00:10 tomorrow reads "Tomorrow" even when it is minutes away. Past days get the
// full date.
std::string start_text(const DueReminder& r, UtcSeconds now) {
  const ical::DateTimeValue& s = r.local_start;
  if (s.year == 0) return "";
  const std::int64_t day = days_from_civil(s.year, s.month, s.day);
  const std::int64_t today = day_of(local_zone().from_utc(now));
  char text[64];
  std::string when;
  if (day == today) {
    when = "Today";
  } else if (day == today + 1) {
    when = "Tomorrow";
  } else {
    // 12/18/2026 is day 20805, and 20805 % 7 = 1 gives "Fri". The extra + 7 is for days before
    // 1970, where % is negative: day -1 gives 6, "Wed".
    std::snprintf(text, sizeof text, "%s %02d/%02d/%04d", WEEKDAYS[((day % 7) + 7) % 7], s.month, s.day, s.year);
    when = text;
  }
  if (!s.has_time) return when + ", all day";
  std::snprintf(text, sizeof text, " %02d:%02d", s.hour, s.minute);
  return when + text;
}

void style(const std::string& widget) { tryfontconfig(widget, Configs.get(setting::controlsfont)); }

// State behind one reminder window. The commands belong to the same object as the callback, so
// both end together.
struct ReminderWindow {
  tk::CommandScope commands;
  ReminderAnswerFn on_answer;
};

struct ListWindow {
  tk::CommandScope commands;
  std::string path, list;
  // Kept in step with the rows of the listbox: what is inserted there is appended here, and
  // "Dismiss all" hands over this vector.
  std::vector<DueReminder> reminders;
  std::function<void(const std::vector<DueReminder>&)> on_dismiss_all;
};

// Open lists by title. The weak pointers do not keep a closed window's state alive; an expired or
// new entry locks to null and a window is built.
std::map<std::string, std::weak_ptr<ListWindow>>& list_windows() {
  static std::map<std::string, std::weak_ptr<ListWindow>> open;
  return open;
}

}  // namespace

std::string reminder_summary(const DueReminder& r) {
  const std::string s = one_line_summary(r.summary);
  return s.empty() ? "(no summary)" : s;
}

// Start and location on separate lines. Without a start the body is just "At Room 4", with no
// leading line break; with neither it is empty.
std::string reminder_body(const DueReminder& r, UtcSeconds now) {
  std::string body = start_text(r, now);
  if (!r.location.empty()) body += (body.empty() ? "At " : "\nAt ") + one_line_summary(r.location);
  return body;
}

// For example "Today 09:30   Standup (Room 4)"; the three spaces are left out when there is no
// start.
std::string reminder_line(const DueReminder& r, UtcSeconds now) {
  std::string line = start_text(r, now);
  line += line.empty() ? "" : "   ";
  line += reminder_summary(r);
  if (!r.location.empty()) line += " (" + one_line_summary(r.location) + ")";
  return line;
}

std::string show_reminder_window(const DueReminder& r, UtcSeconds now, ReminderAnswerFn on_answer) {
  tk::Interp& in = tk::Interp::current();
  const std::string win = in.new_path(".", "reminder");
  auto owner = std::make_shared<ReminderWindow>();
  owner->on_answer = std::move(on_answer);
  in.call({"toplevel", win});
  in.call({"wm", "title", win, REMINDER_TITLE});
  try_set_window_icon(win);
  const std::string summary = win + ".summary", body = win + ".body", buttons = win + ".buttons";
  in.call({"label", summary, "-text", fixTkBMP(reminder_summary(r)), "-justify", "left", "-anchor", "w",
           "-wraplength", 420, "-font", tk::list_obj({"TkDefaultFont", 12, "bold"})});
  in.call({"label", body, "-text", fixTkBMP(reminder_body(r, now)), "-justify", "left", "-anchor", "w",
           "-wraplength", 420});
  style(body);
  in.call({"frame", buttons});
  in.call({"pack", summary, "-side", "top", "-fill", "x", "-padx", 16, "-pady", tk::list_obj({14, 2})});
  in.call({"pack", body, "-side", "top", "-fill", "x", "-padx", 16, "-pady", tk::list_obj({0, 10})});
  in.call({"pack", buttons, "-side", "bottom", "-fill", "x", "-padx", 12, "-pady", tk::list_obj({0, 12})});
  // The commands are stored inside the owner, so capturing the shared pointer in them would form a
  // cycle that never frees it. Hence the raw pointer and the weak guard.
  const std::weak_ptr<const void> guard = owner;
  auto answer_with = [win, raw = owner.get()](ReminderAnswer a) {
    // The window goes first: an answer that fails is reported, never asked twice.
    const ReminderAnswerFn fn = std::move(raw->on_answer);
    // A moved-from std::function has an unspecified value; clearing it makes a second answer find
    // nothing to call.
    raw->on_answer = nullptr;
    // Destroying the window may release the owner, so from here on only the local `fn` and `a` are
    // used, not `raw`.
    tk::Interp::current().try_call({"destroy", win});
    if (fn) fn(a);
  };
  const struct {
    const char* name;
    const char* text;
    ReminderAnswer answer;
  } choices[] = {{"dismiss", "Dismiss", ReminderAnswer::Dismiss},
                 {"snooze15", "Snooze 15 min", ReminderAnswer::Snooze15},
                 {"snooze5", "Snooze 5 min", ReminderAnswer::Snooze5}};
  // Packing to the right puts the first choice outermost: on screen the order is Snooze 5, Snooze
  // 15, Dismiss.
  for (const auto& c : choices) {
    const std::string b = buttons + "." + c.name;
    in.call({"button", b, "-text", c.text, "-command",
             owner->commands.add([answer_with, a = c.answer](tk::Call&) { answer_with(a); }, guard)});
    style(b);
    in.call({"pack", b, "-side", "right", "-padx", 4});
  }
  const std::string dismiss = buttons + ".dismiss";
  in.call({dismiss, "configure", "-default", "active"});
  // "-default active" only draws the button as the default. The key bindings do the work, and sit
  // on the toplevel so that they also apply when a child widget has the focus.
  in.call({"bind", win, "<Return>", tk::list_obj({dismiss, "invoke"})});
  in.call({"bind", win, "<KP_Enter>", tk::list_obj({dismiss, "invoke"})});
  in.call({"wm", "attributes", win, "-topmost", 1});
  in.try_call({"focus", dismiss});
  tk::keep_until_destroyed(win, owner);
  return win;
}

std::string show_reminder_list(const std::string& title, const std::vector<DueReminder>& reminders,
                               UtcSeconds now,
                               std::function<void(const std::vector<DueReminder>&)> on_dismiss_all) {
  tk::Interp& in = tk::Interp::current();
  std::shared_ptr<ListWindow> window = list_windows()[title].lock();
  // The path is checked too, since the state could outlive its window. When the list is still
  // open, the callback given by this call is ignored and the first one stays.
  if (!window || !in.exists(window->path)) {
    window = std::make_shared<ListWindow>();
    window->on_dismiss_all = std::move(on_dismiss_all);
    const std::string win = in.new_path(".", "reminders");
    window->path = win;
    window->list = win + ".list";
    const std::string head = win + ".head", scroll = win + ".scroll", buttons = win + ".buttons";
    in.call({"toplevel", win});
    in.call({"wm", "title", win, title});
    try_set_window_icon(win);
    in.call({"label", head, "-anchor", "w", "-justify", "left"});
    style(head);
    in.call({"listbox", window->list, "-width", 60, "-height", 12, "-activestyle", "none", "-yscrollcommand",
             tk::list_obj({scroll, "set"})});
    style(window->list);
    in.call({"scrollbar", scroll, "-orient", "vertical", "-command", tk::list_obj({window->list, "yview"})});
    in.call({"frame", buttons});
    const std::weak_ptr<const void> guard = window;
    const std::string dismiss = buttons + ".dismiss", later = buttons + ".later";
    in.call({"button", dismiss, "-text", "Dismiss all", "-default", "active", "-command",
             window->commands.add(
                 [raw = window.get()](tk::Call&) {
                   // The reminders and the callback are copied or moved out before the destroy,
                   // which may free `raw`.
                   const std::vector<DueReminder> all = std::move(raw->reminders);
                   raw->reminders.clear();
                   const auto fn = raw->on_dismiss_all;
                   tk::Interp::current().try_call({"destroy", raw->path});
                   if (fn) fn(all);
                 },
                 guard)});
    in.call({"button", later, "-text", "Later", "-command", tk::list_obj({"destroy", win})});
    style(dismiss);
    style(later);
    in.call({"pack", head, "-side", "top", "-fill", "x", "-padx", 12, "-pady", tk::list_obj({10, 4})});
    // The buttons are packed before the expanding listbox, so when the window is made smaller the
    // list loses space first and the buttons stay visible.
    in.call({"pack", buttons, "-side", "bottom", "-fill", "x", "-padx", 12, "-pady", 10});
    in.call({"pack", later, "-side", "right", "-padx", 4});
    in.call({"pack", dismiss, "-side", "right", "-padx", 4});
    in.call({"pack", scroll, "-side", "right", "-fill", "y", "-pady", tk::list_obj({0, 4})});
    in.call({"pack", window->list, "-side", "left", "-fill", "both", "-expand", 1, "-padx", tk::list_obj({12, 0}),
             "-pady", tk::list_obj({0, 4})});
    in.call({"bind", win, "<Return>", tk::list_obj({dismiss, "invoke"})});
    in.call({"bind", win, "<Escape>", tk::list_obj({later, "invoke"})});
    in.call({"wm", "attributes", win, "-topmost", 1});
    in.try_call({"focus", dismiss});
    list_windows()[title] = window;
    tk::keep_until_destroyed(win, window);
  }
  // All rows go in with a single Tcl command. The 3 reserved on top are the listbox path, "insert"
  // and "end".
  tk::Words insert{window->list, "insert", "end"};
  insert.reserve(reminders.size() + 3);
  for (const DueReminder& r : reminders) insert.emplace_back(fixTkBMP(reminder_line(r, now)));
  in.call(insert);
  window->reminders.insert(window->reminders.end(), reminders.begin(), reminders.end());
  // Counts everything listed, not only this call's share: 3 reminders already shown plus 2 new
  // ones give "5 reminders".
  const std::size_t n = window->reminders.size();
  const std::string count = n == 1 ? std::string("1 reminder") : std::to_string(n) + " reminders";
  in.call({window->path + ".head", "configure", "-text",
           title == MISSED_REMINDERS_TITLE ? count + " came due while Mobrin was not running or the computer slept:"
                                           : count + " due:"});
  return window->path;
}

}  // namespace mobrin
