/*
 * Acts on Tk dialogs from inside the event loop, through timers set before a dialog opens and
 * through generated button events. poll is the base of the waiting functions: it sets its timer
 * again until a condition holds, then runs a step, which can look up widgets and press or fill
 * them. Lookups walk the widget tree down from a starting window and give an empty string when
 * nothing matches. Clicks share one growing clock so that Tk keeps them apart.
 */
#include "support/dialog_driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "gui/tk/command.h"

namespace testsupport {
namespace {

// Splits at white space only, without undoing Tcl braces or quotes, so the window paths read with
// it must hold no spaces.
std::vector<std::string> words_of(const std::string& list) {
  std::istringstream in(list);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Adds each parent before its children and leaves out `w` itself. The class filters only what is
// added; the walk still goes down through widgets of other classes.
void collect(const std::string& w, std::vector<std::string>& out, const std::string& cls) {
  tk::Interp& in = tk::Interp::current();
  for (const auto& child : words_of(in.call({"winfo", "children", w}))) {
    if (cls.empty() || in.call({"winfo", "class", child}) == cls) out.push_back(child);
    collect(child, out, cls);
  }
}

void poll(std::function<bool()> ready, std::function<void()> step, std::string what,
          int attempts_left) {
  // Everything is captured by copy, since the timer fires after the caller has returned. 1500
  // attempts at 20 ms apart make a wait of about 30 s.
  tk::after_ms(20, [=](tk::Call&) {
    if (ready()) {
      step();
    } else if (attempts_left > 0) {
      poll(ready, step, what, attempts_left - 1);
    } else {
      ADD_FAILURE() << what;
    }
  });
}

// Event times for generated clicks. Each click starts well after the last
// one, so that two double clicks made in a row are not taken by Tk for a
// triple click (which would match the double-click binding once more).
long next_click_time() {
  static long time = 1000000;
  time += 10000;
  return time;
}

void button(const std::string& widget, const char* event, int button, long time, int x, int y,
            int rootx = -1, int rooty = -1) {
  tk::Words words{"event", "generate", widget,
                  std::string("<") + event + "-" + std::to_string(button) + ">", "-x", x, "-y",
                  y, "-time", time};
  if (rootx >= 0) {
    words.emplace_back("-rootx");
    words.emplace_back(rootx);
    words.emplace_back("-rooty");
    words.emplace_back(rooty);
  }
  tk::Interp::current().call(words);
}

// The release of a button goes to the pressed widget only if the action of
// the press left it there (a Delete or Cut destroys the entry).
void release(const std::string& widget, int which, long time, int x, int y) {
  if (!tk::Interp::current().exists(widget)) return;
  button(widget, "ButtonRelease", which, time, x, y);
}

}  // namespace

std::vector<std::string> all_toplevels() {
  std::vector<std::string> out;
  collect(".", out, "");
  std::vector<std::string> tops;
  tk::Interp& in = tk::Interp::current();
  // A toplevel names itself here; another widget names the window that holds it.
  for (const auto& w : out)
    if (in.call({"winfo", "toplevel", w}) == w) tops.push_back(w);
  return tops;
}

std::string find_toplevel(const std::string& title) {
  tk::Interp& in = tk::Interp::current();
  for (const auto& w : all_toplevels())
    if (in.call({"wm", "title", w}) == title) return w;
  return "";
}

std::string find_widget(const std::string& top, const std::string& widget_class,
                        const std::string& text) {
  std::vector<std::string> found;
  collect(top, found, widget_class);
  tk::Interp& in = tk::Interp::current();
  // With an empty `text` the -text option is not asked for, which lets this find classes that lack
  // it.
  for (const auto& w : found)
    if (text.empty() || in.call({w, "cget", "-text"}) == text) return w;
  return "";
}

std::string find_button(const std::string& top, const std::string& text) {
  return find_widget(top, "Button", text);
}

void when_dialog(const std::string& title, std::function<void(const std::string&)> step) {
  // The condition and the step are separate closures, copied on each turn of the poll, so the path
  // found by the first reaches the second through a shared string.
  auto path = std::make_shared<std::string>();
  poll(
      [title, path] {
        *path = find_toplevel(title);
        return !path->empty() &&
               tk::Interp::current().call({"winfo", "viewable", *path}) == "1";
      },
      [step, path] {
        // The toplevel can be mapped before its children are laid out and
        // mapped, and Tk ignores clicks on an unmapped widget.
        tk::Interp::current().update_idletasks();
        step(*path);
      },
      "no dialog titled \"" + title + "\" appeared", 1500);
}

// A dialog that has not opened yet counts as gone, so call this once it is up, for example from a
// when_dialog step.
void when_dialog_gone(const std::string& title, std::function<void()> step) {
  poll([title] { return find_toplevel(title).empty(); }, step,
       "dialog \"" + title + "\" did not close", 1500);
}

void press(const std::string& dialog, const std::string& text) {
  const std::string button = find_button(dialog, text);
  // A failed assertion leaves only this function; the caller goes on.
  ASSERT_FALSE(button.empty()) << "no button " << text << " in " << dialog;
  tk::Interp::current().call({button, "invoke"});
}

void set_text(const std::string& widget, const std::string& text) {
  tk::Interp& in = tk::Interp::current();
  if (in.call({"winfo", "class", widget}) == "Text") {
    in.call({widget, "delete", "1.0", "end"});
    in.call({widget, "insert", "1.0", text});
  } else {
    in.call({widget, "delete", 0, "end"});
    in.call({widget, "insert", 0, text});
  }
}

void pick_menu(const std::string& menubutton, const std::string& label) {
  tk::Interp& in = tk::Interp::current();
  // The menu needs at least one entry: for an empty one Tk answers the index with no number, and
  // std::stoi throws.
  const std::string menu = in.call({menubutton, "cget", "-menu"});
  const int last = std::stoi(in.call({menu, "index", "end"}));
  for (int i = 0; i <= last; ++i) {
    // Separators have no -label, and asking for it would be a Tcl error.
    if (in.call({menu, "type", i}) == "separator") continue;
    if (in.call({menu, "entrycget", i, "-label"}) == label) {
      in.call({menu, "invoke", i});
      return;
    }
  }
  ADD_FAILURE() << "no menu entry " << label << " in " << menu;
}

void arm_dialog_watchdog(int ms) {
  tk::after_ms(ms, [](tk::Call&) {
    std::vector<std::string> tops;
    tk::Interp& in = tk::Interp::current();
    // The class is tested first, so menus are not asked for a title.
    for (const auto& w : all_toplevels())
      if (in.call({"winfo", "class", w}) != "Menu" &&
          !in.call({"wm", "title", w}).ends_with(" - Clone"))
        tops.push_back(w);
    if (tops.empty()) return;
    std::string titles;
    // Titles are read before the first destroy, while the windows can still be asked.
    for (const auto& w : tops) titles += " " + w + " \"" + in.call({"wm", "title", w}) + "\"";
    ADD_FAILURE() << "a dialog was left open; closing" << titles;
    for (const auto& w : tops) in.try_call({"destroy", w});
  });
}

// The first call in a process uses the times 1010000, 1010050, 1010100 and 1010150. The second
// press may destroy the widget, so the last release goes through the existence check.
void double_click(const std::string& widget, int x, int y) {
  const long t = next_click_time();
  button(widget, "ButtonPress", 1, t, x, y);
  button(widget, "ButtonRelease", 1, t + 50, x, y);
  button(widget, "ButtonPress", 1, t + 100, x, y);
  release(widget, 1, t + 150, x, y);
}

void left_click(const std::string& widget, int x, int y) {
  const long t = next_click_time();
  button(widget, "ButtonPress", 1, t, x, y);
  release(widget, 1, t + 50, x, y);
}

void right_click(const std::string& widget, int rootx, int rooty, int x, int y) {
  const long t = next_click_time();
  // The screen point goes with the press only; the release carries just widget coordinates.
  button(widget, "ButtonPress", 3, t, x, y, rootx, rooty);
  release(widget, 3, t + 50, x, y);
}

}  // namespace testsupport
