#pragma once
// The CSS3 colour name that looks most like a given colour: the smallest
// distance in CIELAB (CIE76 delta E, D65 white), where equal steps look
// about equally far apart, unlike steps of sRGB.
#include <string_view>

#include "store/css_color_names.h"

namespace mobrin {

// The nearest name; of names for one colour, the first in name order.
std::string_view nearest_css_color(Rgb color);

}  // namespace mobrin
