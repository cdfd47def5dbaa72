// A month-window page turn (refill_display) with 300 events in the month,
// its weeks starting on Sunday (the settings left out), on Monday, and on
// the locale's first day with the locale's names (German). The grid's
// layout and names must cost nothing beside the refill itself.
// Needs an X display (e.g. Xvfb); run by bench/week_start_run.sh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "gui/month_window.h"
#include "gui/tk/interp.h"
#include "month_bench.h"

namespace {

using mobrin::Value;

constexpr int kEvents = 300;

tk::Interp& interp() { return benchmonth::interp("bench_week_start"); }

void page_turns(benchmark::State& state, Value::Mapping week) {
  interp();
  setenv("LC_ALL", "de_DE.UTF-8", 1);  // Monday first, German names
  benchmonth::use_month_settings(std::move(week));
  benchmonth::fill_spring_2025(kEvents, false);
  mobrin::close_all_month_windows();
  auto main = mobrin::MonthWindow::create(".");
  main->onGoToDate("3/15/2025");
  interp().update();
  benchmonth::page_back_and_forth(state, *main);
  state.counters["entries"] = static_cast<double>(main->entry_count());
  state.counters["first_cell_weekday"] = main->viewdate.first_weekday();
  mobrin::close_all_month_windows();
}

void BM_SundayFirst(benchmark::State& state) { page_turns(state, {}); }
void BM_MondayFirst(benchmark::State& state) { page_turns(state, {{"weekstart", Value("monday")}}); }
void BM_LocaleNames(benchmark::State& state) {
  page_turns(state, {{"weekstart", Value("locale")}, {"localnames", Value(true)}});
}

BENCHMARK(BM_SundayFirst)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MondayFirst)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LocaleNames)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return benchmonth::run_without_trace(argc, argv); }
