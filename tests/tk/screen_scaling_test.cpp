// The density read from Xft.dpi: plausible numbers are taken; anything else
// leaves Tk's own scaling (the end-to-end test runs the program at 192 dpi).
#include "gui/tk/screen_scaling.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenScaling, ParsesPlausibleDensitiesOnly) {
  const struct {
    const char* text;
    std::optional<double> dpi;
  } cases[] = {
      {"96", 96}, {"192", 192}, {"144.5", 144.5}, {" 120\t", 120}, {"24", 24}, {"1200", 1200},
      {"", std::nullopt}, {"0", std::nullopt}, {"-96", std::nullopt}, {"23.9", std::nullopt},
      {"1201", std::nullopt}, {"96dpi", std::nullopt}, {"abc", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e9", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tk::parse_dpi(c.text), c.dpi) << "'" << c.text << "'";
}

}  // namespace
