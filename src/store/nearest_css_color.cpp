/*
 * Finds a colour's nearest CSS name by converting it to Lab and scanning a table of the named
 * colours, converted once on the first call. The table keeps the order of css_colors(), so an
 * index found in one names the entry in the other.
 */
#include "store/nearest_css_color.h"

#include <cmath>
#include <limits>
#include <vector>

namespace mobrin {
namespace {

struct Lab {
  double l = 0, a = 0, b = 0;
};

// Undoes the sRGB curve, since the matrix in to_lab needs linear light.
double linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The cube root above the bound and the line below it meet at 6/29, so dark colours see no jump.
double lab_f(double t) {
  constexpr double delta = 6.0 / 29.0;
  return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

Lab to_lab(Rgb c) {
  const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
  // sRGB to XYZ, each divided by the D65 white's own value.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const double fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

const std::vector<Lab>& css_labs() {
  static const std::vector<Lab> labs = [] {
    std::vector<Lab> out;
    for (const CssColor& c : css_colors()) out.push_back(to_lab(c.rgb));
    return out;
  }();
  return labs;
}

}  // namespace

std::string_view nearest_css_color(Rgb color) {
  const Lab want = to_lab(color);
  const std::vector<Lab>& labs = css_labs();
  const auto names = css_colors();
  std::size_t best = 0;
  double best_distance = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < labs.size(); ++i) {
    const double dl = labs[i].l - want.l, da = labs[i].a - want.a, db = labs[i].b - want.b;
    // Left squared: the root would not change which distance is smallest.
    const double distance = dl * dl + da * da + db * db;
    if (distance < best_distance) {  // strictly: the first of equal names stays
      best_distance = distance;
      best = i;
    }
  }
  return names[best].name;
}

}  // namespace mobrin
