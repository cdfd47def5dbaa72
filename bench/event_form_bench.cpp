// Opening View/Edit on an event of the generated 10,000-event calendar,
// until the form is on screen and laid out, with the full form and with
// the plain one; and a drag's move and an undone delete repainted, beside a
// page turn. Needs an X display; run by bench/event_form_run.sh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>

#include "calendar_generator.h"
#include "gui/edit_event_dialog.h"
#include "gui/shown_occurrences.h"
#include "gui/tk/command.h"
#include "gui/tk/interp.h"
#include "gui/window_updates.h"
#include "month_bench.h"
#include "store/load.h"
#include "store/move_event.h"
#include "store/occurrences.h"
#include "store/series_update.h"
#include "store/store_edit.h"
#include "store/store_startup.h"
#include "store/tables.h"
#include "store/undo_history.h"

namespace {

using mobrin::Value;
using Clock = std::chrono::steady_clock;

tk::Interp& interp() { return benchmonth::interp("bench_event_form"); }

void settings(bool fullform) {
  benchmonth::use_month_settings({
      {"expandrepeats", Value(true)},
      {"spandays", Value(true)},
      {"localzones", Value(true)},
      {"showtimes", Value(true)},
      {"fullform", Value(fullform)},
      {"eventdialogbg", Value("#e4e8ee")},
      {"category_colors", Value(Value::Mapping{})},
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

// A timed event of the calendar's busiest stretch, as a user would open one.
mobrin::EventDataPtr some_timed_event(mobrin::Edate& on) {
  for (const auto& [date, day] : mobrin::EventsTable)
    for (const auto& [uid, record] : day)
      if (date.year == 2001 && record->veventobj && record->veventobj->find("DTEND")) {
        on = date;
        return record;
      }
  return nullptr;
}

// The dialog toplevel over "." holding a Cancel button, once viewable.
std::string shown_form() {
  tk::Interp& in = interp();
  std::istringstream children(in.call({"winfo", "children", "."}));  // widget paths hold no space
  for (std::string w; children >> w;)
    if (in.call({"winfo", "exists", w + ".toolbar.cancel"}) == "1" && in.call({"winfo", "viewable", w}) == "1")
      return w;
  return "";
}

// Checks every millisecond until the form shows; then notes the time and
// presses Cancel, which ends the dialog's own wait.
void when_shown(Clock::time_point opened, double& seconds) {
  tk::after_ms(1, [opened, &seconds](tk::Call&) {
    const std::string form = shown_form();
    if (form.empty()) return when_shown(opened, seconds);
    interp().update_idletasks();  // laid out, as a user sees it
    seconds = std::chrono::duration<double>(Clock::now() - opened).count();
    interp().call({form + ".toolbar.cancel", "invoke"});
  });
}

void open_view_edit(benchmark::State& state, bool fullform) {
  load_once();
  settings(fullform);
  mobrin::close_all_month_windows();
  auto main = mobrin::MonthWindow::create(".");
  interp().update();
  mobrin::Edate on;
  const mobrin::EventDataPtr record = some_timed_event(on);
  if (!record) {
    state.SkipWithError("no timed event in 2001");
    return;
  }
  for (auto _ : state) {
    double seconds = 0;
    when_shown(Clock::now(), seconds);
    mobrin::EditEventDialog dialog(".", on, record->calendar, record);
    state.SetIterationTime(seconds);
  }
}

// A drag's move of one event a day on and back, with every window told
// and repainted (the store's door and the windows' refill), beside a page
// turn of the same window: the move should cost no more than a page turn.
void BM_MoveRepaint(benchmark::State& state) {
  load_once();
  settings(true);
  mobrin::close_all_month_windows();
  auto main = mobrin::MonthWindow::create(".");
  mobrin::listen_to_store_edits();
  mobrin::Edate on;
  const mobrin::EventDataPtr record = some_timed_event(on);
  main->onGoToDate(std::to_string(on.month) + "/" + std::to_string(on.day) + "/" + std::to_string(on.year));
  interp().update();
  int days = 1;
  for (auto _ : state) {
    mobrin::apply(mobrin::moved_event(record, days));
    interp().update();
    days = -days;
  }
}

// A delete undone (Control-z) and repainted: the event goes back in its
// place in the file and the windows show it; the delete itself is not
// timed.
void BM_UndoDeleteRepaint(benchmark::State& state) {
  load_once();
  settings(true);
  mobrin::close_all_month_windows();
  auto main = mobrin::MonthWindow::create(".");
  mobrin::listen_to_store_edits();
  mobrin::UndoHistory& history = mobrin::undo_history();
  history.start_recording();
  mobrin::Edate on;
  const mobrin::EventDataPtr record = some_timed_event(on);
  main->onGoToDate(std::to_string(on.month) + "/" + std::to_string(on.day) + "/" + std::to_string(on.year));
  interp().update();
  for (auto _ : state) {
    state.PauseTiming();
    {
      const mobrin::EditStep step("Delete");
      mobrin::apply(mobrin::StoreEdit::remove(record));
    }
    interp().update();
    state.ResumeTiming();
    if (!history.undo()) state.SkipWithError("the delete could not be undone");
    interp().update();
  }
  history.stop_recording();
}

// A weekly series of 2001 (the generator's series repeat on Mondays and
// Wednesdays, ten times), and its date `on`.
mobrin::EventDataPtr some_series(mobrin::Edate& on) {
  for (const auto& [date, day] : mobrin::EventsTable)
    for (const auto& [uid, record] : day)
      if (date.year == 2001 && record->veventobj && record->veventobj->find("RRULE") &&
          record->veventobj->find("DTEND") && record->veventobj->find("RRULE")->value().starts_with("FREQ=WEEKLY")) {
        on = date;
        return record;
      }
  return nullptr;
}

// A change of the whole series made from the form on its first date (an
// hour later, then back), written through the store's door and repainted:
// within 1.5x of a page turn.
void BM_ScopeEditRepaint(benchmark::State& state) {
  load_once();
  settings(true);
  mobrin::close_all_month_windows();
  auto main = mobrin::MonthWindow::create(".");
  mobrin::listen_to_store_edits();
  mobrin::Edate first;
  const mobrin::EventDataPtr record = some_series(first);
  if (!record) {
    state.SkipWithError("no weekly series in 2001");
    return;
  }
  main->onGoToDate(std::to_string(first.month) + "/" + std::to_string(first.day) + "/" + std::to_string(first.year));
  interp().update();
  int hours = 1;
  for (auto _ : state) {
    const std::vector<mobrin::Occurrence> dates = mobrin::shown_on(first);
    const auto it = std::find_if(dates.begin(), dates.end(),
                                 [&](const mobrin::Occurrence& o) { return o.record == record; });
    if (it == dates.end()) {
      state.SkipWithError("the series is not shown on its first date");
      return;
    }
    mobrin::EventFields after = mobrin::fields_shown(record, *it);
    after.start = mobrin::wall_of(mobrin::civil_of(after.start) + hours * 3600);
    after.end = mobrin::wall_of(mobrin::civil_of(after.end) + hours * 3600);
    mobrin::apply_all_or_none(mobrin::series_changed(record, *it, after));
    interp().update();
    hours = -hours;
  }
}

void BM_PageTurnBeside(benchmark::State& state) {
  load_once();
  settings(true);
  mobrin::close_all_month_windows();
  auto main = mobrin::MonthWindow::create(".");
  mobrin::Edate on;
  some_timed_event(on);
  main->onGoToDate(std::to_string(on.month) + "/" + std::to_string(on.day) + "/" + std::to_string(on.year));
  interp().update();
  bool forward = true;
  for (auto _ : state) {
    if (forward) main->onNextMonthButton();
    else main->onPrevMonthButton();
    interp().update();
    forward = !forward;
  }
}
BENCHMARK(BM_MoveRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndoDeleteRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScopeEditRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageTurnBeside)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewEditFullForm(benchmark::State& state) { open_view_edit(state, true); }
void BM_ViewEditPlainForm(benchmark::State& state) { open_view_edit(state, false); }
BENCHMARK(BM_ViewEditFullForm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_ViewEditPlainForm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) { return benchmonth::run_without_trace(argc, argv); }
