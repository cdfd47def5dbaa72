// A month-window page turn (refill_display) with 300 events in the month,
// its weeks starting on Sunday (the settings left out), on Monday, and on
// the locale's first day with the locale's names (German). The grid's
// layout and names must cost nothing beside the refill itself.
// Needs an X display (e.g. Xvfb); run by bench/week_start_run.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "gui/month_window.h"
#include "gui/tk/interp.h"
#include "ical/component.h"
#include "month_bench.h"
#include "store/tables.h"

namespace {

using mobrin::Edate;
using mobrin::Value;

constexpr int kEvents = 300;

tk::Interp& interp() { return benchmonth::interp("bench_week_start"); }

// kEvents events spread over the days of March and April 2025.
void fill_table() {
  mobrin::EventsTable.clear();
  const char* calendars[] = {"home.ics", "work.ics", "club.ics", "Birthdays.ics"};
  int serial = 0;
  for (int month : {3, 4}) {
    const int days = month == 3 ? 31 : 30;
    for (int i = 0; i < kEvents; ++i) {
      const Edate date(month, 1 + i % days, 2025);
      auto record = std::make_shared<mobrin::EventData>();
      record->uid = "bench-" + std::to_string(++serial);
      record->calendar = calendars[i % 4];
      record->summary = "Event " + std::to_string(i) + " with a plausible summary";
      record->orderby = date;
      char dtstart[16];
      std::snprintf(dtstart, sizeof dtstart, "2025%02d%02d", month, 1 + i % days);
      record->veventobj = std::make_shared<ical::Component>("VEVENT");
      record->veventobj->add(ical::Property("DTSTART", "VALUE=DATE", dtstart));
      mobrin::EventsTable[date].set(record->uid, record);
    }
  }
}

void page_turns(benchmark::State& state, Value::Mapping week) {
  interp();
  setenv("LC_ALL", "de_DE.UTF-8", 1);  // Monday first, German names
  benchmonth::use_month_settings(std::move(week));
  fill_table();
  mobrin::close_all_month_windows();
  auto main = mobrin::MonthWindow::create(".");
  main->onGoToDate("3/15/2025");
  interp().update();
  bool forward = true;
  for (auto _ : state) {
    if (forward)
      main->onNextMonthButton();
    else
      main->onPrevMonthButton();
    forward = !forward;
  }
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
