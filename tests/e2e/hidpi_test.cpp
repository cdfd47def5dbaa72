// Text keeps its physical size on dense screens: the installed program,
// started under private X servers of 96 and 192 dots per inch, draws its
// month title twice as tall at 192 when its font is given in points, and
// just as tall when it is given in pixels. The desktop's Xft.dpi resource
// decides, even on a screen whose physical density says otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/install_script.h"
#include "support/program_run.h"
#include "support/program_windows.h"
#include "support/x11_client.h"
#include "support/x_server.h"

namespace fs = std::filesystem;
using testsupport::ProgramRun;
using testsupport::TempDir;

namespace {

using testsupport::kProgramWaitMs;
using testsupport::kMainTitle;

// The month title's label in the main window's X window tree: the wrapper
// holds the window of ".", whose first child is the top bar (Tk keeps
// siblings stacked in the order they were made), whose last child is the
// label.
unsigned long month_title(testsupport::X11Client& x, unsigned long main) {
  for (const unsigned long root : x.children(main)) {
    const auto bars = x.children(root);
    if (bars.empty()) continue;
    const auto in_bar = x.children(bars.front());
    if (!in_bar.empty()) return in_bar.back();
  }
  return 0;
}

// The month title's height when the program runs on a screen of
// `screen_dpi` whose desktop announces `xft_dpi`, with the title's font
// set to `font`.
int title_height(int screen_dpi, const std::string& xft_dpi, const std::string& font) {
  TempDir tmp;
  const fs::path install = tmp.path() / "install";
  testsupport::install_test_build(install);
  const fs::path settings = install / "mobrin_configs.yaml";
  testsupport::spit(settings, testsupport::slurp(settings) + "monthnamefont: " + font + "\n");
  testsupport::PrivateXServer server(screen_dpi);
  testsupport::X11Client x(server.display().c_str());
  x.set_resources("Xft.dpi:\t" + xft_dpi + "\n");

  ProgramRun run((install / "mobrin").string(), install, tmp.path(), {}, {},
                 {{"DISPLAY", server.display()}});
  const unsigned long main = x.wait_for_window(kMainTitle, kProgramWaitMs);
  EXPECT_NE(main, 0u) << run.out() << run.err();
  if (!main) return 0;
  // The widgets' windows exist once the trace says the window is mapped;
  // the title's height is settled when it has been the same for a while.
  int height = 0, same = 0;
  for (int i = 0; i < kProgramWaitMs / 100 && same < 5; ++i) {
    usleep(100 * 1000);
    if (run.out().find("Got month unhide") == std::string::npos) continue;
    const int h = x.size(month_title(x, main)).second;
    same = h > 1 && h == height ? same + 1 : 0;
    height = h;
  }
  EXPECT_EQ(same, 5) << "no settled month title; last height " << height << "\n" << run.out();
  return height;
}

const char* const IN_POINTS = "[DejaVu Sans, 14, bold]";
const char* const IN_PIXELS = "[DejaVu Sans, -19, bold]";

TEST(HiDpi, FontsInPointsAreTwiceAsTallAt192DotsPerInch) {
  const int at96 = title_height(96, "96", IN_POINTS);
  const int at192 = title_height(192, "192", IN_POINTS);
  ASSERT_GT(at96, 10);
  // Borders and padding are given in pixels and stay: the text alone doubles.
  EXPECT_GE(at192, at96 * 17 / 10) << at96 << " -> " << at192;
  EXPECT_LE(at192, at96 * 22 / 10) << at96 << " -> " << at192;

  // The density the desktop announces wins over the screen's physical one.
  const int announced = title_height(96, "192", IN_POINTS);
  EXPECT_GE(announced, at96 * 17 / 10) << at96 << " -> " << announced;
  EXPECT_LE(announced, at96 * 22 / 10) << at96 << " -> " << announced;
}

TEST(HiDpi, FontsInPixelsKeepTheirSizeWhateverTheDensity) {
  // Tk turns a size in pixels into points by its scaling, and the font
  // library back into pixels by the announced density: unless the two
  // agree, pixels grow on a screen whose desktop announces more than the
  // screen's physical density.
  const int at96 = title_height(96, "96", IN_PIXELS);
  ASSERT_GT(at96, 10);
  for (const auto& [screen, announced] : {std::pair{96, "192"}, {192, "192"}, {192, "96"}}) {
    const int h = title_height(screen, announced, IN_PIXELS);
    EXPECT_NEAR(h, at96, 1) << "screen " << screen << " dpi, Xft.dpi " << announced;
  }
}

}  // namespace
