// Text keeps its physical size on dense screens: the installed program,
// started under private X servers of 96 and 192 dots per inch, draws its
// month title twice as tall at 192 when its font is given in points, and
// just as tall when it is given in pixels. The desktop's Xft.dpi resource
// decides, even on a screen whose physical density says otherwise. A
// window size given in pixels grows with the text, so that the top bar
// still fits at 192.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

// The top bar of a run at 192 dots per inch with `initwinsize`: the main
// window's left and right edges, and each widget's left edge and width in
// the order made (date entry, GoTo, Help, Find, Calendars (on in the shipped
// settings), Clone, Tandem, month title).
struct TopBar {
  int left = 0, right = 0;
  std::vector<std::pair<int, int>> widgets;
};
const char* const TOP_BAR_NAMES[] = {"date entry", "GoTo",  "Help",   "Find",
                                     "Calendars",  "Clone", "Tandem", "month title"};

TopBar top_bar_at_192(const std::string& initwinsize) {
  TempDir tmp;
  const fs::path install = tmp.path() / "install";
  testsupport::install_test_build(install);
  const fs::path settings = install / "mobrin_configs.yaml";
  testsupport::spit(settings, testsupport::slurp(settings) + "initwinsize: " + initwinsize + "\n");
  testsupport::PrivateXServer server(192);
  testsupport::X11Client x(server.display().c_str());
  x.set_resources("Xft.dpi:\t192\n");

  ProgramRun run((install / "mobrin").string(), install, tmp.path(), {}, {},
                 {{"DISPLAY", server.display()}});
  const unsigned long main = x.wait_for_window(kMainTitle, kProgramWaitMs);
  EXPECT_NE(main, 0u) << run.out() << run.err();
  TopBar bar;
  if (!main) return bar;
  auto read = [&] {
    TopBar now;
    for (const unsigned long root : x.children(main)) {
      const auto bars = x.children(root);
      if (bars.empty()) continue;
      now.left = x.origin(root).first;
      now.right = now.left + x.size(root).first;
      // The bar's widgets, and those of the frame holding Clone and Tandem.
      std::vector<unsigned long> widgets;
      for (const unsigned long w : x.children(bars.front())) {
        const auto inner = x.children(w);
        if (inner.empty()) widgets.push_back(w);
        widgets.insert(widgets.end(), inner.begin(), inner.end());
      }
      if (widgets.size() != std::size(TOP_BAR_NAMES)) return TopBar{};
      for (const unsigned long w : widgets) now.widgets.emplace_back(x.origin(w).first, x.size(w).first);
      return now;
    }
    return TopBar{};
  };
  // Settled when the same for a while after the window was mapped.
  int same = 0;
  for (int i = 0; i < kProgramWaitMs / 100 && same < 5; ++i) {
    usleep(100 * 1000);
    if (run.out().find("Got month unhide") == std::string::npos) continue;
    const TopBar now = read();
    const bool settled = now.widgets.size() == std::size(TOP_BAR_NAMES) && now.right == bar.right && now.widgets == bar.widgets;
    same = settled ? same + 1 : 0;
    bar = now;
  }
  EXPECT_EQ(same, 5) << "no settled top bar\n" << run.out();
  return bar;
}

TEST(HiDpi, ASizeInPixelsGrowsSoThatTheTopBarFitsAt192DotsPerInch) {
  // The window at its natural size shows every widget of the bar whole.
  const TopBar natural = top_bar_at_192("~");
  // A size in pixels meant at 96 dots per inch: at 192 the bar needs twice as much.
  const TopBar sized = top_bar_at_192("700x500");
  ASSERT_EQ(natural.widgets.size(), std::size(TOP_BAR_NAMES));
  ASSERT_EQ(sized.widgets.size(), std::size(TOP_BAR_NAMES));
  EXPECT_GE(sized.right - sized.left, 1400);
  for (std::size_t i = 0; i < std::size(TOP_BAR_NAMES); ++i) {
    const auto [left, width] = sized.widgets[i];
    EXPECT_GE(left, sized.left) << TOP_BAR_NAMES[i];
    EXPECT_LE(left + width, sized.right) << TOP_BAR_NAMES[i];
    // Not cut: as wide as it asks to be.
    EXPECT_GE(width, natural.widgets[i].second) << TOP_BAR_NAMES[i];
  }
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
