// Opening a Find matches dialog with 10,000 matches, shown on screen (until
// Tk is idle), under the real Tk. Needs an X display ($DISPLAY, e.g. Xvfb).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "config/attribute_proxy.h"
#include "find/find_matches_dialog.h"
#include "gui/month_window.h"
#include "gui/tk/interp.h"

using namespace mobrin;

namespace {

Value font(int size) { return Value(Value::Sequence{Value("DejaVu Sans"), Value(size), Value("normal")}); }

// Fills the global Configs by hand, so the run does not depend on a user's settings. It must run
// before a month window is made.
void use_bench_settings() {
  Configs = AttributeProxy(
      Value(Value::Mapping{
          {"rootbg", Value("navy")},           {"initwinsize", Value()},
          {"minwinsize", Value()},             {"initwinposition", Value()},
          {"controlsfont", font(9)},           {"monthnamefont", font(12)},
          {"daynamefont", font(9)},            {"daysbg", Value("ivory")},
          {"daysfg", Value("black")},          {"daysfont", font(9)},
          {"currentdaycolor", Value("gold")},  {"GRAY", Value("gray80")},
          {"clickmode", Value("mouse")},       {"buttonNarrowingFactor", Value(0)},
          {"category_colors", Value(Value::Mapping{})},
          {"category_ignorecase", Value(false)},
          {"calendar_colors", Value(Value::Mapping{})},
          {"eventdialogbg", Value("#e4e8ee")}, {"eventdialogfont", font(11)},
      }),
      Value(), true);
}

std::vector<FindMatch> many_matches(int n) {
  std::vector<FindMatch> out;
  const char* const calendars[] = {"work.ics", "home.ics", "family.ics"};
  // Match 30 is July 3, 2003 in work.ics. The pattern repeats after 756 matches, so 10,000 hold
  // duplicates, and they are not in date order.
  for (int i = 0; i < n; ++i)
    out.push_back({2000 + i % 27, 1 + i % 12, 1 + i % 28, calendars[i % 3]});
  return out;
}

void BM_OpenMatchesDialog(benchmark::State& state) {
  tk::Interp& in = tk::Interp::current();
  // main opens this window before the benchmarks run; front() needs one to be there.
  MonthWindowPtr window = OpenMonthWindows.front();
  const auto matches = many_matches(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto dialog = FindMatchesDialog::open(*window, matches, {"", "All"}).lock();
    in.update();  // until it is drawn
    // Taking the dialog down is left out of the time, and finishing it here keeps dialogs from
    // piling up between rounds.
    state.PauseTiming();
    // The path is copied while the dialog is still held, because the destroy call needs it after
    // the reference is gone.
    const std::string top = dialog->dialogwin;
    dialog.reset();
    in.call({"destroy", top});
    in.update();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenMatchesDialog)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "find_dialog_bench needs an X display (DISPLAY)\n");
    return 1;
  }
  // Made first, since the window and the benchmark work through it, and released last, when main
  // returns after the windows are closed.
  auto interp = std::make_unique<tk::Interp>(argv[0]);
  use_bench_settings();
  MonthWindow::create(".");
  interp->update();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  close_all_month_windows();
  return 0;
}
