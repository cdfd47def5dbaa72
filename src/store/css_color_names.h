#pragma once
// The 147 colour names of CSS3 (the colour keywords RFC 7986 COLOR takes)
// with their sRGB values. Older X11 tables give a few of the same words
// other colours ("green" #00ff00 there, #008000 here).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace mobrin {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct CssColor {
  std::string_view name;  // lower case
  Rgb rgb;
};

// Every name, in name order.
std::span<const CssColor> css_colors();
// The colour of a CSS3 name in any case; nullopt for another word.
std::optional<Rgb> css_color_rgb(std::string_view name);

}  // namespace mobrin
