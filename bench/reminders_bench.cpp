// Finding what reminders are due over the generated 10,000-event calendar
// (a third of the events carry a DISPLAY alarm 15 minutes before, a fifth
// repeat, some without end): the look the timer makes with the alarms read
// (the next moment, and what is due now), and the same after a store
// change, when the alarms and the occurrence index are read again. The
// first look at start-up (a week back) is timed too; it runs once the
// first window stands, never before it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include "calendar_generator.h"
#include "store/civil_time.h"
#include "store/due_reminders.h"
#include "store/load.h"
#include "store/store_startup.h"

using namespace mobrin;

namespace {

void load_once() {
  static bool loaded = false;
  if (loaded) return;
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  store_startup();
  load_calendar_text("bench.ics", "bench.ics", benchgen::make_calendar(10000));
  loaded = true;
}

// A Thursday morning in the generator's second year, among its events.
const UtcSeconds NOW = days_from_civil(2001, 2, 15) * 86400 + 7 * 3600;

void BM_NextDueWithFinderKept(benchmark::State& state) {
  load_once();
  const ReminderFinder finder;
  for (auto _ : state) benchmark::DoNotOptimize(finder.next_after(NOW, 86400));
}
BENCHMARK(BM_NextDueWithFinderKept)->Unit(benchmark::kMicrosecond);

void BM_NextDueAfterAStoreChange(benchmark::State& state) {
  load_once();
  for (auto _ : state) {
    const ReminderFinder finder;
    benchmark::DoNotOptimize(finder.next_after(NOW, 86400));
  }
}
BENCHMARK(BM_NextDueAfterAStoreChange)->Unit(benchmark::kMillisecond);

void BM_DueNowWithFinderKept(benchmark::State& state) {
  load_once();
  const ReminderFinder finder;
  for (auto _ : state) benchmark::DoNotOptimize(finder.between(NOW - 7 * 86400, NOW));
}
BENCHMARK(BM_DueNowWithFinderKept)->Unit(benchmark::kMicrosecond);

void BM_FirstLookAtStart(benchmark::State& state) {
  load_once();
  for (auto _ : state) {
    const ReminderFinder finder;
    benchmark::DoNotOptimize(finder.between(NOW - 7 * 86400, NOW));
    benchmark::DoNotOptimize(finder.next_after(NOW, 15));
  }
}
BENCHMARK(BM_FirstLookAtStart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
