// A month-window page turn over the generated 10,000-event calendar (a
// fifth of the events repeat) with the four view settings on and off, and
// start-up after Tk (the load and the main window's first fill, including
// the occurrence index it makes) with them on and off. Needs an X display;
// run by bench/view_run.sh.
#include <benchmark/benchmark.h>

#include <string>

#include "calendar_generator.h"
#include "gui/month_window.h"
#include "gui/shown_occurrences.h"
#include "gui/tk/interp.h"
#include "month_bench.h"
#include "store/load.h"
#include "store/store_startup.h"
#include "store/tables.h"

namespace {

using mobrin::Value;

tk::Interp& interp() { return benchmonth::interp("bench_view"); }

void settings(bool view) {
  benchmonth::use_month_settings({
      {"category_colors", Value(Value::Mapping{{"work", Value("#bf616a")}})},
      {"category_ignorecase", Value(true)},
      {"calendar_colors", Value(Value::Mapping{{"bench.ics", Value("#88c0d0")}})},
      {"expandrepeats", Value(view)},
      {"spandays", Value(view)},
      {"localzones", Value(view)},
      {"showtimes", Value(view)},
  });
}

void load_once() {
  static bool loaded = false;
  if (loaded) return;
  interp();
  mobrin::store_startup();
  mobrin::load_calendar_text("bench.ics", "bench.ics", benchgen::make_calendar(10000));
  loaded = true;
}

// Page turns between February and March of the generator's second year,
// the index kept between them as in the program.
void page_turns(benchmark::State& state, bool view) {
  load_once();
  settings(view);
  mobrin::forget_shown_occurrences();
  mobrin::close_all_month_windows();
  auto main = mobrin::MonthWindow::create(".");
  main->onGoToDate("2/15/2001");
  interp().update();
  benchmonth::page_back_and_forth(state, *main);
  state.counters["entries"] = static_cast<double>(main->entry_count());
  mobrin::close_all_month_windows();
}

// Start-up's part after Tk: the calendar loaded, then the main window made
// and shown with its first month, worked out beside the window's building as
// start-up does (the whole start-up is timed by bench/startup_run.sh), then
// moved to a month of the calendar's. The window, the index and the store of
// the round before are let go untimed, as start-up has none to free.
void first_window(benchmark::State& state, bool view) {
  load_once();
  settings(view);
  static const std::string text = benchgen::make_calendar(10000);
  for (auto _ : state) {
    state.PauseTiming();
    mobrin::close_all_month_windows();
    interp().update();
    mobrin::forget_shown_occurrences();
    mobrin::EventsTable.clear();
    mobrin::CalendarsTable.clear();
    mobrin::CalendarsDirty.clear();
    state.ResumeTiming();
    mobrin::load_calendar_text("bench.ics", "bench.ics", text);
    const auto [first, last] = mobrin::month_shown(mobrin::ViewDateManager());
    mobrin::prepare_shown_occurrences(first, last);
    auto main = mobrin::MonthWindow::create(".");
    main->onGoToDate("2/15/2001");
    interp().update();
  }
  mobrin::close_all_month_windows();
  interp().update();
}

void BM_PageTurnViewOff(benchmark::State& state) { page_turns(state, false); }
void BM_PageTurnViewOn(benchmark::State& state) { page_turns(state, true); }
void BM_FirstWindowViewOff(benchmark::State& state) { first_window(state, false); }
void BM_FirstWindowViewOn(benchmark::State& state) { first_window(state, true); }

BENCHMARK(BM_PageTurnViewOff)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PageTurnViewOn)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The CPU time of every thread: the first month is worked out on a second one.
BENCHMARK(BM_FirstWindowViewOff)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK(BM_FirstWindowViewOn)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) { return benchmonth::run_without_trace(argc, argv); }
