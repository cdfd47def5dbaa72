#pragma once
// A new month window's size and place from the initwinsize, minwinsize and
// initwinposition settings. A value the window manager refuses is reported
// like a rejected style setting; the window still opens.
#include <string>

namespace mobrin {

// Applies the three settings to toplevel `root`. Returns the height in
// pixels initwinsize asked for, or 0 when it asked for none.
int apply_window_geometry(const std::string& root);

}  // namespace mobrin
