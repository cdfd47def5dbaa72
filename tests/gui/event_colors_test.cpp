// Category colours matched without regard to case use Find's full Unicode
// case mapping, so a category that Find matches by case also takes its colour.
#include "gui/event_colors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gui/styling.h"
#include "store/css_color_names.h"
#include "support/tk_env.h"

using mobrin::EventColorChooser;
using mobrin::Value;

namespace {

const Value& no_calendar_colors() {
  static const Value none(Value::Mapping{});
  return none;
}

TEST(EventColorChooserTest, CategoryKeysMatchByFullCaseMappingWhenIgnoringCase) {
  struct Case {
    const char* key;
    const char* category;
    bool ignorecase;
    bool matches;
  };
  const Case cases[] = {
      {"Work", "WORK", true, true},
      {"Work", "WORK", false, false},
      {"Work", "Work", false, true},
      // A Greek word ends in the final sigma: the capital lowers to it.
      {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", true, true},
      // Letters beyond the first 65,536 (Deseret) and those whose lower case
      // is longer in UTF-8 (U+023A) have a case too.
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", true, true},
      {"\xE2\xB1\xA5", "\xC8\xBA", true, true},
      // The capital dotted I lowers to i and a combining dot, not to plain i.
      {"istanbul", "\xC4\xB0stanbul", true, false},
      {"i\xCC\x87stanbul", "\xC4\xB0stanbul", true, true},
  };
  for (const Case& c : cases) {
    const EventColorChooser chooser(Value(Value::Mapping{{c.key, Value("navy")}}), c.ignorecase);
    const Value picked = chooser.pick(c.category, "home.ics", no_calendar_colors);
    EXPECT_EQ(picked.as_text(), c.matches ? "navy" : mobrin::BG_DEFAULT)
        << c.key << " / " << c.category << " ignorecase " << c.ignorecase;
  }
}

// The CSS3 table against Tk 8.6's own colour names, which are the CSS
// ones ("green" #008000, not X11's #00ff00): a COLOR name read from a file
// shows as CSS means it, and the table is checked against another source.
TEST(CssColorTable, AgreesWithTksColourNames) {
  for (const mobrin::CssColor& c : mobrin::css_colors()) {
    const std::string tk_rgb = testsupport::tk_interp().call({"winfo", "rgb", ".", std::string(c.name)});
    char ours[40];
    std::snprintf(ours, sizeof ours, "%u %u %u", c.rgb.r * 257u, c.rgb.g * 257u, c.rgb.b * 257u);
    EXPECT_EQ(tk_rgb, ours) << c.name;
  }
}

}  // namespace
