#include "app/main_window_hook.h"

#include "base/names.h"
#include "gui/styling.h"

namespace mobrin {

// Until the month window takes "." over, the main window is a bare
// toplevel with the program's title and icon.
void build_main_window(tk::Interp& interp, tk::CommandScope& commands) {
  interp.call({"wm", "title", ".", window_title("Main")});
  interp.call({"wm", "geometry", ".", "640x480"});
  try_set_window_icon(".");
  const std::string on_close = commands.add([&interp](tk::Call&) { interp.quit(); });
  interp.call({"wm", "protocol", ".", "WM_DELETE_WINDOW", on_close});
}

void release_main_window() {}

}  // namespace mobrin
