// CSS3 colour names: the table, a name found by colour (nearest as the eye
// sees it, in CIELAB), and a name read in any case.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "store/css_color_names.h"
#include "store/nearest_css_color.h"

using namespace mobrin;

namespace {

Rgb rgb(unsigned hex) { return {std::uint8_t(hex >> 16), std::uint8_t(hex >> 8), std::uint8_t(hex)}; }

TEST(CssColors, TheTableHoldsThe147NamesOnceEachInOrder) {
  std::set<std::string_view> names;
  std::string_view previous;
  for (const CssColor& c : css_colors()) {
    EXPECT_LT(previous, c.name);
    names.insert(c.name);
    previous = c.name;
  }
  EXPECT_EQ(names.size(), 147u);
}

TEST(CssColors, NearestNameAsTheEyeSeesIt) {
  struct Case {
    unsigned color;
    const char* name;
  };
  const Case cases[] = {
      {0x000000, "black"},       {0xffffff, "white"},     {0xff0000, "red"},
      {0xfe0101, "red"},         {0x008000, "green"},     {0x00ff00, "lime"},
      {0x808080, "gray"},        {0x7f7f7f, "gray"},      {0x00ffff, "aqua"},  // not its other name cyan
      {0xff00ff, "fuchsia"},     {0xa9a9a9, "darkgray"},  {0xff8800, "darkorange"},
      {0x3a87ad, "steelblue"},   {0xc0ffee, "paleturquoise"},
      // Nearer in sRGB to lightseagreen (#20b2aa), green (#008000) and
      // lightsteelblue (#b0c4de): the eye puts them elsewhere.
      {0x1e90aa, "cadetblue"},   {0x00aa11, "limegreen"}, {0xa0a0ff, "cornflowerblue"},
  };
  for (const Case& c : cases) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06x", c.color);
    EXPECT_EQ(nearest_css_color(rgb(c.color)), c.name) << hex;
  }
}

TEST(CssColors, EveryNamesOwnColourFindsItOrTheFirstNameOfThatColour) {
  for (const CssColor& c : css_colors()) {
    const std::string_view found = nearest_css_color(c.rgb);
    EXPECT_EQ(css_color_rgb(found), c.rgb) << c.name << " found " << found;
    EXPECT_LE(found, c.name) << c.name;
  }
}

TEST(CssColors, NamesReadInAnyCase) {
  EXPECT_EQ(css_color_rgb("green"), rgb(0x008000));
  EXPECT_EQ(css_color_rgb("DarkSlateGrey"), rgb(0x2f4f4f));
  EXPECT_EQ(css_color_rgb("yellowgreen"), rgb(0x9acd32));  // the last
  EXPECT_EQ(css_color_rgb("aliceblue"), rgb(0xf0f8ff));    // the first
  for (const char* other : {"", "#008000", "greene", "gree", "transparent", "zzz", "light blue"})
    EXPECT_EQ(css_color_rgb(other), std::nullopt) << other;
}

}  // namespace
