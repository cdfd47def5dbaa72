// A page turn and the first window over the generated 10,000-event calendar
// with the four view settings on, alone and beside a calendar of hostile
// repeat rules (rules that can never give a date, an endless rule of every
// second, a COUNT of two billion hours from 1700, rules that cannot be
// read): the hostile calendar must cost no more than the page itself.
// Needs an X display; run by bench/hostile_run.sh.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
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

tk::Interp& interp() { return benchmonth::interp("bench_hostile"); }

std::string hostile_calendar() {
  std::ifstream in(std::string(MOBRIN_SOURCE_DIR) + "/tests/agenda/fixtures/rule_bombs.ics", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void load(bool hostile) {
  interp();
  mobrin::close_all_month_windows();
  mobrin::forget_shown_occurrences();
  mobrin::store_startup();
  static const std::string normal = benchgen::make_calendar(10000);
  mobrin::load_calendar_text("bench.ics", "bench.ics", normal);
  if (hostile) mobrin::load_calendar_text("hostile.ics", "hostile.ics", hostile_calendar());
  benchmonth::use_month_settings({{"expandrepeats", Value(true)},
                                  {"spandays", Value(true)},
                                  {"localzones", Value(true)},
                                  {"showtimes", Value(true)}});
}

// Page turns between December 2026 and January 2027, where every hostile
// rule has dates to give, the index kept between them as in the program.
void page_turns(benchmark::State& state, bool hostile) {
  load(hostile);
  auto main = mobrin::MonthWindow::create(".");
  main->onGoToDate("12/15/2026");
  interp().update();
  benchmonth::page_back_and_forth(state, *main);
  mobrin::close_all_month_windows();
}

// The main window made and shown on December 2026 over a new index.
void first_window(benchmark::State& state, bool hostile) {
  load(hostile);
  for (auto _ : state) {
    state.PauseTiming();
    mobrin::close_all_month_windows();
    interp().update();
    mobrin::forget_shown_occurrences();
    state.ResumeTiming();
    auto main = mobrin::MonthWindow::create(".");
    main->onGoToDate("12/15/2026");
    interp().update();
  }
  mobrin::close_all_month_windows();
  interp().update();
}

void BM_PageTurnNormal(benchmark::State& state) { page_turns(state, false); }
void BM_PageTurnWithHostile(benchmark::State& state) { page_turns(state, true); }
void BM_FirstWindowNormal(benchmark::State& state) { first_window(state, false); }
void BM_FirstWindowWithHostile(benchmark::State& state) { first_window(state, true); }

BENCHMARK(BM_PageTurnNormal)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PageTurnWithHostile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FirstWindowNormal)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FirstWindowWithHostile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return benchmonth::run_without_trace(argc, argv); }
