#pragma once
// A new month window's size and place from the initwinsize, minwinsize and
// initwinposition settings. A value the window manager refuses is reported
// like a rejected style setting; the window still opens. Sizes written in
// pixels are meant at 96 dots per inch: on a denser screen, where the text
// grows with Tk's scaling, they grow by the same factor.
#include <optional>
#include <string>

namespace mobrin {

// Applies the three settings to toplevel `root`. Returns the height in
// pixels initwinsize asked for, or 0 when it asked for none.
int apply_window_geometry(const std::string& root);

// How much larger than at 96 dots per inch the screen draws text: Tk's
// scaling over its 96-dpi value (72 points per inch). 1 within 5% of it, so
// that an ordinary screen keeps sizes to the pixel.
double size_factor(double tk_scaling);

// "WxH" with its two numbers multiplied by `factor` and held within the
// screen (`screen_w` x `screen_h`); anything after H ("+10+20") is kept.
// Unchanged for a factor of 1; nullopt when `size` does not start with WxH.
std::optional<std::string> scaled_size(const std::string& size, double factor, int screen_w, int screen_h);

}  // namespace mobrin
