// A month-window page turn (refill_display) with 300 events in the month,
// in one window and with Tandem across four windows, beside its floor:
// destroying, creating and packing the same number of bare Tk entries in
// the same day cells, then letting Tk do its idle work, as the refill does.
// Needs an X display (e.g. Xvfb); run by bench/gui_run.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gui/month_window.h"
#include "gui/tk/interp.h"
#include "ical/component.h"
#include "month_bench.h"
#include "store/tables.h"

namespace {

using mobrin::Value;

constexpr int kEvents = 300;

tk::Interp& interp() { return benchmonth::interp("bench_gui"); }

void settings() {
  using benchmonth::pair;
  benchmonth::use_month_settings({
      {"category_colors", Value(Value::Mapping{{"work", Value("#bf616a")},
                                               {"+blues", pair("navy", "white")},
                                               {"_wheat", Value("wheat")},
                                               {"Family", pair("#a3be8c", "black")}})},
      {"category_ignorecase", Value(true)},
      {"calendar_colors", Value(Value::Mapping{{"home.ics", Value("#88c0d0")},
                                               {"club.ics", pair("#5e81ac", "white")}})},
  });
}

void setup(int windows) {
  interp();
  settings();
  benchmonth::fill_spring_2025(kEvents, true);
  mobrin::close_all_month_windows();
  auto main = mobrin::MonthWindow::create(".");
  main->onGoToDate("3/15/2025");
  for (int i = 1; i < windows; ++i) main->onClone();
  main->tandemvar->set(windows > 1 ? "1" : "0");
  for (const auto& w : mobrin::OpenMonthWindows) w->onGoToDate("3/15/2025");
  interp().update();
}

void page_turns(benchmark::State& state, int windows) {
  setup(windows);
  benchmonth::page_back_and_forth(state, *mobrin::OpenMonthWindows.front());
  std::size_t entries = 0;
  for (const auto& w : mobrin::OpenMonthWindows) entries += w->entry_count();
  state.counters["entries"] = static_cast<double>(entries);
  mobrin::close_all_month_windows();
}

// The same cells and entry count as page_turns, with bare entries.
void floor_turns(benchmark::State& state, int windows) {
  setup(windows);
  tk::Interp& in = interp();
  std::vector<std::vector<std::string>> frames;  // per window, one frame per event
  for (const auto& w : mobrin::OpenMonthWindows) {
    std::vector<std::string> cells;
    for (int i = 0; i < kEvents; ++i)
      cells.push_back(w->daywidgets[w->viewdate.day_to_index(1 + i % 31)].frame);
    frames.push_back(cells);
    w->refill_display();
  }
  // Leave the cells empty of event entries: the floor makes its own.
  mobrin::EventsTable.clear();
  for (const auto& w : mobrin::OpenMonthWindows) w->fill_events();
  unsigned long serial = 0;
  std::vector<std::string> previous;
  for (auto _ : state) {
    if (!previous.empty()) {
      tk::Words destroy{"destroy"};
      for (const auto& p : previous) destroy.emplace_back(p);
      in.call(destroy);
      previous.clear();
    }
    for (const auto& cells : frames)
      for (const auto& frame : cells) {
        const std::string path = frame + ".f" + std::to_string(++serial);
        in.call({"entry", path});
        in.call({"pack", path, "-side", "top", "-fill", "x"});
        previous.push_back(path);
      }
    in.update_idletasks();
  }
  state.counters["entries"] = static_cast<double>(previous.size());
  mobrin::close_all_month_windows();
}

void BM_PageTurn(benchmark::State& state) { page_turns(state, 1); }
void BM_PageTurnFloor(benchmark::State& state) { floor_turns(state, 1); }
void BM_PageTurnTandem4(benchmark::State& state) { page_turns(state, 4); }
void BM_PageTurnTandem4Floor(benchmark::State& state) { floor_turns(state, 4); }

BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PageTurnFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PageTurnTandem4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PageTurnTandem4Floor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return benchmonth::run_without_trace(argc, argv); }
