#pragma once
// The macOS application menu bar: About, Help and Quit run the program's own
// actions, so Quit goes through the main window's quit sequence. Elsewhere
// these change nothing.
#include <functional>
#include <string>

#include "gui/tk/command.h"

namespace mobrin {

using MenuAction = std::function<void()>;

// Builds the menu bar of `window` and registers tk::mac::Quit. `commands`
// owns the menu callbacks for the whole run.
void fixAppleMenuBar(tk::CommandScope& commands, const std::string& window,
                     const std::string& appname, MenuAction helpaction, MenuAction aboutaction,
                     MenuAction quitaction);

// The macOS reopen request (Dock click): raises the main window.
void onReopen();

}  // namespace mobrin
