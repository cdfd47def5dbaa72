#pragma once
// Builds the program's main window on Tk's "." once the calendars are
// loaded. Closing it (WM_DELETE_WINDOW, after any questions it asks) ends
// the event loop.
#include "gui/tk/command.h"
#include "gui/tk/interp.h"

namespace mobrin {

// `commands` owns the window's callbacks and outlives the event loop.
void build_main_window(tk::Interp& interp, tk::CommandScope& commands);

// Releases what the main window holds before the interpreter goes.
void release_main_window();

}  // namespace mobrin
