#include "support/gui_fixture.h"

#include <ctime>
#include <sstream>

#include "base/platform.h"
#include "config/attribute_proxy.h"
#include "gui/click_state.h"
#include "gui/month_window.h"
#include "gui/shown_occurrences.h"
#include "gui/tk/command.h"
#include "store/edit.h"
#include "store/tables.h"
#include "support/tk_env.h"

namespace testsupport {

using mobrin::Value;

Value::Mapping month_settings() {
  return {
      {"rootbg", Value("navy")},
      {"initwinsize", Value()},
      {"minwinsize", Value()},
      {"initwinposition", Value()},
      {"controlsfont", Value(Value::Sequence{Value("DejaVu Sans"), Value(9), Value("normal")})},
      {"monthnamefont", Value(Value::Sequence{Value("DejaVu Sans"), Value(12), Value("bold")})},
      {"daynamefont", Value(Value::Sequence{Value("DejaVu Sans"), Value(9), Value("bold")})},
      {"daysbg", Value("ivory")},
      {"daysfg", Value("black")},
      {"daysfont", Value(Value::Sequence{Value("DejaVu Sans"), Value(9), Value("normal")})},
      {"currentdaycolor", Value("gold")},
      {"GRAY", Value("gray80")},
      {"clickmode", Value("mouse")},
      {"buttonNarrowingFactor", Value(0)},
      {"category_colors", Value(Value::Mapping{})},
      {"category_ignorecase", Value(false)},
      {"calendar_colors", Value(Value::Mapping{})},
  };
}

void use_settings(Value::Mapping changes, Value::Mapping base) {
  for (auto& [key, value] : changes) {
    bool found = false;
    for (auto it = base.begin(); it != base.end(); ++it)
      if (it->first == key) {
        found = true;
        if (value.is_empty())
          base.erase(it);
        else
          it->second = value;
        break;
      }
    if (!found && !value.is_empty()) base.emplace_back(key, value);
  }
  mobrin::Configs = mobrin::AttributeProxy(Value(std::move(base)), Value(), true);
}

mobrin::EventDataPtr put_event(const mobrin::Edate& date, const std::string& calendar,
                               const std::string& summary, const std::string& category,
                               const std::string& uid) {
  static int counter = 0;
  auto record = std::make_shared<mobrin::EventData>();
  record->uid = uid.empty() ? "uid-" + std::to_string(++counter) : uid;
  record->calendar = calendar;
  record->summary = summary;
  record->category = category;
  record->orderby = date;
  // A calendar object and an event component, as a load would have made.
  if (!mobrin::CalendarsTable.contains(calendar)) {
    mobrin::CalendarsTable.set(calendar, std::make_shared<ical::Component>("VCALENDAR"));
    mobrin::CalendarsDirty.set(calendar, false);
  }
  record->veventobj = mobrin::new_vevent(record->uid, summary, date.to_datetime_date(), "", category);
  mobrin::CalendarsTable.at(calendar)->add_child(record->veventobj);
  auto& day = mobrin::EventsTable[date];
  // Same-uid records must both stay: key the day's table by a unique name.
  std::string key = record->uid;
  while (day.contains(key)) key += "'";
  day.set(key, record);
  return record;
}

std::string today_mdy() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday) + "/" +
         std::to_string(local.tm_year + 1900);
}

std::vector<std::string> stdout_lines(const std::function<void()>& f) {
  // Inside another capture the lines belong to the outer one.
  static int depth = 0;
  if (depth > 0) {
    f();
    return {};
  }
  testing::internal::CaptureStdout();
  ++depth;
  try {
    f();
  } catch (...) {
    --depth;
    testing::internal::GetCapturedStdout();
    throw;
  }
  --depth;
  std::istringstream text(testing::internal::GetCapturedStdout());
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

namespace {

void answer_next(std::string box, std::vector<std::string> buttons, std::size_t at,
                 std::shared_ptr<std::vector<SeenBox>> seen, int attempts_left) {
  if (at >= buttons.size()) return;
  tk::after_ms(20, [=](tk::Call&) {
    tk::Interp& in = tk::Interp::current();
    const std::string button = box + "." + buttons[at];
    if (!in.exists(button)) {
      if (attempts_left > 0) answer_next(box, buttons, at, seen, attempts_left - 1);
      return;
    }
    if (seen) seen->push_back({in.call({"wm", "title", box}), in.call({box + ".msg", "cget", "-text"})});
    in.call({button, "invoke"});
    answer_next(box, buttons, at + 1, seen, 250);
  });
}

}  // namespace

void answer_message_boxes(const std::string& parent, std::vector<std::string> buttons,
                          std::shared_ptr<std::vector<SeenBox>> seen) {
  const std::string box = (parent == "." ? "" : parent) + ".__tk__messagebox";
  answer_next(box, std::move(buttons), 0, std::move(seen), 250);
}

std::vector<std::string> entries_in(const std::string& dayframe) {
  tk::Interp& in = tk::Interp::current();
  std::vector<std::string> out;
  std::istringstream slaves(in.call({"pack", "slaves", dayframe}));
  for (std::string w; slaves >> w;)
    if (in.call({"winfo", "class", w}) == "Entry") out.push_back(w);
  return out;
}

std::string entry_text(const std::string& entry) {
  return tk::Interp::current().call({entry, "get"});
}

std::string option(const std::string& widget, const std::string& name) {
  return tk::Interp::current().call({widget, "cget", name});
}

std::string rgb(const std::string& colour) {
  std::istringstream parts(tk::Interp::current().call({"winfo", "rgb", ".", colour}));
  int r = 0, g = 0, b = 0;
  parts >> r >> g >> b;
  char buf[32];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", r >> 8, g >> 8, b >> 8);
  return buf;
}

namespace {

// Cancels every pending Tk timer. A test's timers (the answer to a box that
// never came, a poll for a dialog) die with it: fired in a later test they
// would press that test's buttons and write to locals of a test that has
// ended.
void cancel_timers(tk::Interp& interp) {
  std::istringstream timers(interp.call({"after", "info"}));
  for (std::string id; timers >> id;) interp.try_call({"after", "cancel", id});
}

}  // namespace

void GuiTest::SetUp() {
  tk::Interp& interp = tk_interp();
  cancel_timers(interp);
  // A failure in a Tcl background script would otherwise open Tk's error
  // dialog and wait for a click: fail the test instead.
  static tk::CommandScope scope(interp);
  static const std::string handler = scope.add([](tk::Call& c) {
    ADD_FAILURE() << "Tcl background error: " << (c.args.empty() ? "" : c.args[0]);
  });
  interp.call({"interp", "bgerror", "", handler});
  mobrin::RunningOnWindows = false;
  mobrin::RunningOnMacOS = false;
  mobrin::RunningOnAndroid = false;
  mobrin::RunningOnLinux = true;
  use_settings({});
  mobrin::set_current_day_color(Value("gold"));
  mobrin::modal_dialog_open = false;
  mobrin::CopiedEvent = nullptr;
  mobrin::EventsTable.clear();
  mobrin::CalendarsTable.clear();
  mobrin::CalendarsDirty.clear();
  // The next test's calendars are loaded without a store change to tell.
  mobrin::forget_shown_occurrences();
}

void GuiTest::TearDown() {
  tk::Interp& interp = tk::Interp::current();
  cancel_timers(interp);
  mobrin::close_all_month_windows();
  std::istringstream children(interp.call({"winfo", "children", "."}));
  for (std::string w; children >> w;) interp.try_call({"destroy", w});
  interp.try_call({"update"});
  cancel_timers(interp);
  // The program's images (window icons) are reused by name: one left behind
  // would stand in for what the next test loads or fails to load.
  std::istringstream images(interp.call({"image", "names"}));
  for (std::string image; images >> image;)
    if (image.rfind("mobrin_", 0) == 0) interp.try_call({"image", "delete", image});
  mobrin::EventsTable.clear();
  mobrin::CalendarsTable.clear();
  mobrin::CalendarsDirty.clear();
  // The next test's calendars are loaded without a store change to tell.
  mobrin::forget_shown_occurrences();
}

tk::Interp& GuiTest::in() { return tk_interp(); }

}  // namespace testsupport
