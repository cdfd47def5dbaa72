#pragma once
// Builds the program's main window on Tk's "." once the calendars are
// loaded. Closing it (WM_DELETE_WINDOW, after any questions it asks) ends
// the event loop.
namespace mobrin {

class ViewDateManager;

// Needs the Tk interpreter; the window owns its callbacks. It opens on
// `start`'s month, else on today's.
void build_main_window(const ViewDateManager* start = nullptr);

// Releases what the main window holds before the interpreter goes.
void release_main_window();

}  // namespace mobrin
