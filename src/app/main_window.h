#pragma once
// Builds the program's main window on Tk's "." once the calendars are
// loaded. Closing it (WM_DELETE_WINDOW, after any questions it asks) ends
// the event loop.
namespace mobrin {

// Needs the Tk interpreter; the window owns its callbacks.
void build_main_window();

// Releases what the main window holds before the interpreter goes.
void release_main_window();

}  // namespace mobrin
