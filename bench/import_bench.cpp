// Importing a file of 10,000 events into a calendar of 10,000: the import
// (read and parse the file, merge, file the events, back up and write the
// calendar) beside its floor, loading both files into memory. Two cases:
// every event new, and every event already there (a file imported twice).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "calendar_generator.h"
#include "store/calendar_import.h"
#include "store/file_io.h"
#include "store/import_events.h"
#include "store/load.h"
#include "store/store_edit.h"
#include "store/tables.h"
#include "store_setup.h"

using namespace mobrin;
using benchsetup::QuietStdout;
using benchsetup::use_calendar_folder;
namespace fs = std::filesystem;

namespace {

constexpr int EVENTS = 10000;

// The calendar (seed 1) and the file to import (seed 2: other UIDs), made
// once; removed at exit.
class Workspace {
 public:
  Workspace() {
    char tmpl[] = "/tmp/mobrin-import-bench-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    fs::create_directories(root_ / "cal");
    calendar_text_ = benchgen::make_calendar(EVENTS, 1);
    replace_file(calendar_path(), calendar_text_);
    replace_file(incoming_path(), benchgen::make_calendar(EVENTS, 2));
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string folder() const { return (root_ / "cal").string(); }
  std::string calendar_path() const { return (root_ / "cal" / "bench.ics").string(); }
  std::string incoming_path() const { return (root_ / "incoming.ics").string(); }
  const std::string& calendar_text() const { return calendar_text_; }

 private:
  fs::path root_;
  std::string calendar_text_;
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

// A fresh load of the calendar, its file as generated.
void load_calendar() {
  replace_file(workspace().calendar_path(), workspace().calendar_text());
  use_calendar_folder(workspace().folder(), 2);
  parse_ics_files();
}

void BM_LoadBothFiles(benchmark::State& state) {
  QuietStdout quiet;
  for (auto _ : state) {
    load_calendar();
    const ImportSource source = read_import_source(workspace().incoming_path());
    benchmark::DoNotOptimize(source.tree.get());
  }
  state.counters["events"] = 2 * EVENTS;
}

void BM_ImportNewEvents(benchmark::State& state) {
  QuietStdout quiet;
  std::size_t added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    load_calendar();
    state.ResumeTiming();
    const ImportOutcome outcome =
        import_into_calendar("bench.ics", {read_import_source(workspace().incoming_path())});
    added = outcome.counts.added;
    if (!outcome.written) state.SkipWithError("the calendar was not written");
  }
  state.counters["added"] = static_cast<double>(added);
}

// The same import's work in memory only: read and parse the file, merge,
// file the events; no backup and no write.
void BM_ImportInMemory(benchmark::State& state) {
  QuietStdout quiet;
  for (auto _ : state) {
    state.PauseTiming();
    load_calendar();
    state.ResumeTiming();
    const ImportResult merged =
        merge_import(*CalendarsTable.at("bench.ics"), {read_import_source(workspace().incoming_path())});
    apply(StoreEdit::whole_calendar("bench.ics", merged.tree));
  }
}

// The calendar's own file imported into it: every event already there.
void BM_ImportAlreadyThere(benchmark::State& state) {
  QuietStdout quiet;
  std::size_t already = 0;
  for (auto _ : state) {
    state.PauseTiming();
    load_calendar();
    replace_file(workspace().incoming_path() + ".same", workspace().calendar_text());
    state.ResumeTiming();
    const ImportOutcome outcome =
        import_into_calendar("bench.ics", {read_import_source(workspace().incoming_path() + ".same")});
    already = outcome.counts.already;
  }
  state.counters["already"] = static_cast<double>(already);
}

BENCHMARK(BM_LoadBothFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportNewEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAlreadyThere)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
