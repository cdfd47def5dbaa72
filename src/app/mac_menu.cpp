/*
 * Builds the macOS menu bar of a window and handles the reopening of the application; on other
 * platforms both functions do nothing, so callers need no platform test. fixAppleMenuBar creates
 * the bar, adds its four submenus, attaches it to the window and finally routes Quit to the given
 * action.
 */
#include "app/mac_menu.h"

#include "base/platform.h"

namespace mobrin {

#ifdef __APPLE__

void fixAppleMenuBar(tk::CommandScope& commands, const std::string& window,
                     const std::string& appname, MenuAction helpaction, MenuAction aboutaction,
                     MenuAction quitaction) {
  if (!RunningOnMacOS) return;
  tk::Interp& in = commands.interp();
  // Wraps an action that takes no arguments as a Tk command handler, ignoring the call's
  // arguments. The action is copied into the handler, so it outlives this function.
  const auto run = [](MenuAction a) { return [a](tk::Call&) { a(); }; };
  // The main window's path is already a dot; appending would give "..menubar", which is no valid
  // Tk path.
  const std::string bar = window == "." ? ".menubar" : window + ".menubar";
  in.call({"menu", bar});
  // Tk shows the menu named "apple" as the application menu.
  in.call({"menu", bar + ".apple", "-tearoff", 0});
  in.call({bar + ".apple", "add", "command", "-label", "About " + appname, "-command",
           commands.add(run(aboutaction))});
  in.call({bar, "add", "cascade", "-menu", bar + ".apple"});
  // Tk fills the menu named "window" with the standard window entries.
  in.call({"menu", bar + ".window", "-tearoff", 0});
  in.call({bar, "add", "cascade", "-label", "Window", "-menu", bar + ".window"});
  in.call({"menu", bar + ".edit", "-tearoff", 0});
  in.call({bar, "add", "cascade", "-label", "Edit", "-menu", bar + ".edit"});
  in.call({"menu", bar + ".help", "-tearoff", 0});
  in.call({bar + ".help", "add", "command", "-label", appname + " Help", "-command",
           commands.add(run(helpaction))});
  in.call({bar, "add", "cascade", "-label", "Help", "-menu", bar + ".help"});
  in.call({window, "configure", "-menu", bar});
  // Tk runs tk::mac::Quit for the application menu's Quit and the Dock.
  const std::string quit = commands.add(run(quitaction));
  // The empty names stand for the current interpreter, so the alias makes tk::mac::Quit run the
  // registered quit command.
  in.call({"interp", "alias", "", "tk::mac::Quit", "", quit});
}

// Raises the main window and lets Tk work off pending events, then creates a temporary toplevel,
// lowers it and destroys it again, leaving no extra window.
void onReopen() {
  tk::Interp& in = tk::Interp::current();
  in.try_call({"raise", "."});
  in.try_call({"update"});
  const std::string top = in.new_path(".", "reopen");
  in.try_call({"toplevel", top});
  in.try_call({"lower", top});
  in.try_call({"destroy", top});
}

#else

void fixAppleMenuBar(tk::CommandScope&, const std::string&, const std::string&, MenuAction,
                     MenuAction, MenuAction) {}

void onReopen() {}

#endif

}  // namespace mobrin
