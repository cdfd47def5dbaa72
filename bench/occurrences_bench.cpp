// The occurrence view over the generated 10,000-event calendar (a fifth of
// the events repeat, some without end): a month window's 42 days with the
// four views off (the table read directly) and on (index built, then the
// query), and one year with them on, as `mobrin --agenda` asks for it.
// The whole agenda process is timed by bench/agenda_run.sh.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "calendar_generator.h"
#include "store/load.h"
#include "store/occurrences.h"
#include "store/store_startup.h"

using namespace mobrin;

namespace {

void load_once() {
  static bool loaded = false;
  if (loaded) return;
  store_startup();
  load_calendar_text("bench.ics", "bench.ics", benchgen::make_calendar(10000));
  loaded = true;
}

ViewSettings all(bool on) { return {on, on, on, on}; }

// A month window of the generator's second year: 42 days from a Sunday.
const Edate MONTH_FIRST(1, 27, 2001), MONTH_LAST(3, 9, 2001);

void BM_MonthViewsOff(benchmark::State& state) {
  load_once();
  for (auto _ : state) benchmark::DoNotOptimize(occurrences_in(MONTH_FIRST, MONTH_LAST, all(false)));
}
BENCHMARK(BM_MonthViewsOff)->Unit(benchmark::kMicrosecond);

void BM_MonthViewsOnWithIndex(benchmark::State& state) {
  load_once();
  for (auto _ : state) benchmark::DoNotOptimize(occurrences_in(MONTH_FIRST, MONTH_LAST, all(true)));
}
BENCHMARK(BM_MonthViewsOnWithIndex)->Unit(benchmark::kMicrosecond);

void BM_IndexViewsOn(benchmark::State& state) {  // the index alone, no question asked
  load_once();
  for (auto _ : state) benchmark::DoNotOptimize(OccurrenceIndex(all(true)));
}
BENCHMARK(BM_IndexViewsOn)->Unit(benchmark::kMicrosecond);

// What the first window asks of the view: a new index, the 42 days of the
// month it opens on, then those of the month it is moved to.
void BM_FirstWindowQuestions(benchmark::State& state) {
  load_once();
  for (auto _ : state) {
    const OccurrenceIndex index(all(true));
    benchmark::DoNotOptimize(index.days(Edate(11, 29, 2026), Edate(1, 9, 2027)));
    benchmark::DoNotOptimize(index.days(MONTH_FIRST, MONTH_LAST));
  }
}
BENCHMARK(BM_FirstWindowQuestions)->Unit(benchmark::kMicrosecond);

void BM_MonthViewsOnKeptIndex(benchmark::State& state) {
  load_once();
  const OccurrenceIndex index(all(true));
  for (auto _ : state) benchmark::DoNotOptimize(index.days(MONTH_FIRST, MONTH_LAST));
}
BENCHMARK(BM_MonthViewsOnKeptIndex)->Unit(benchmark::kMicrosecond);

void BM_YearViewsOn(benchmark::State& state) {
  load_once();
  for (auto _ : state) benchmark::DoNotOptimize(occurrences_in(Edate(1, 1, 2001), Edate(12, 31, 2001), all(true)));
}
BENCHMARK(BM_YearViewsOn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
