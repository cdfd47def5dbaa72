#pragma once
// Text keeps its physical size on dense screens: Tk's scaling (pixels per
// point) follows the density the desktop announces in the X resource
// Xft.dpi, which is what the user chose; without it, Tk's own default, the
// screen's physical density, stays. Fonts given in points follow the
// scaling; sizes given in pixels do not.
#include <optional>
#include <string_view>

#include "gui/tk/interp.h"

namespace tk {

// The dots per inch written in an Xft.dpi resource value, when it is a
// number in a range real screens use (24 to 1200); nullopt otherwise.
std::optional<double> parse_dpi(std::string_view text);

// Sets `tk scaling` from Xft.dpi where the display has it. Returns the
// dots per inch now in effect (Tk's scaling times 72).
double apply_screen_scaling(Interp& in);

}  // namespace tk
