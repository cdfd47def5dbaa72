// Finding what reminders are due over the generated 10,000-event calendar
// (a third of the events carry a DISPLAY alarm 15 minutes before, a fifth
// repeat, some without end): the look the timer makes with the alarms read
// (the next moment, and what is due now), the same after one event's edit
// taken in by the kept finder (a single event's alarm, then a series'),
// and after a whole calendar's change, when the alarms and the occurrence
// index are read again. The first look at start-up (a week back) is timed
// too; it runs once the first window stands, never before it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include "calendar_generator.h"
#include "store/civil_time.h"
#include "store/due_reminders.h"
#include "ical/component.h"
#include "store/load.h"
#include "store/store_edit.h"
#include "store/store_startup.h"
#include "store/tables.h"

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

// The first event of the calendar with an alarm, repeating or not.
ical::ComponentPtr event_with_alarm(bool repeating) {
  for (const ical::Component::Item& item : CalendarsTable.at("bench.ics")->items()) {
    const auto* c = std::get_if<ical::ComponentPtr>(&item);
    if (c && (*c)->name() == "VEVENT" && (*c)->has_child("VALARM") && (*c)->has("RRULE") == repeating &&
        !(*c)->has("RECURRENCE-ID"))
      return *c;
  }
  return nullptr;
}

// The event with its alarm going off `trigger` instead.
ical::ComponentPtr with_trigger(const ical::Component& vevent, const std::string& trigger) {
  ical::ComponentPtr copy = ical::deep_copy(vevent);
  for (const ical::Component::Item& item : copy->items())
    if (const auto* c = std::get_if<ical::ComponentPtr>(&item); c && (*c)->name() == "VALARM")
      (*c)->replace(ical::Property("TRIGGER", "", trigger));
  return copy;
}

// One event's alarm changed back and forth: each edit is made untimed,
// then the kept finder takes it in and the next due moment is found.
void next_due_after_an_edit(benchmark::State& state, bool repeating) {
  load_once();
  ReminderFinder finder;
  const EventDataPtr record = record_holding("bench.ics", *event_with_alarm(repeating));
  const ical::ComponentPtr versions[2] = {with_trigger(*record->veventobj, "-PT30M"),
                                          with_trigger(*record->veventobj, "-PT15M")};
  int turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const ical::ComponentPtr left = record->veventobj;
    const ical::ComponentPtr& came = versions[turn++ % 2];
    apply(StoreEdit::replace(record, came));
    state.ResumeTiming();
    finder.take_in("bench.ics", left.get(), came);
    benchmark::DoNotOptimize(finder.next_after(NOW, 86400));
  }
}

void BM_NextDueAfterOneEventsEdit(benchmark::State& state) { next_due_after_an_edit(state, false); }
BENCHMARK(BM_NextDueAfterOneEventsEdit)->Unit(benchmark::kMillisecond);

void BM_NextDueAfterASeriesEdit(benchmark::State& state) { next_due_after_an_edit(state, true); }
BENCHMARK(BM_NextDueAfterASeriesEdit)->Unit(benchmark::kMillisecond);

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
