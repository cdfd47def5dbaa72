// Load (read + parse + tables) and full save (serialise + write) of one
// generated calendar of 1,000, 10,000 and 100,000 events, each beside its
// floor: reading the file and counting its line breaks; writing the same
// bytes (plainly, and the way a save writes: temp file, fsync, rename).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "calendar_generator.h"
#include "ical/write.h"
#include "store/disk_state.h"
#include "store/edit.h"
#include "store/file_io.h"
#include "store/folder_watch.h"
#include "store/load.h"
#include "store/save.h"
#include "store/tables.h"
#include "store_setup.h"

using namespace mobrin;
using benchsetup::QuietStdout;
using benchsetup::use_calendar_folder;
namespace fs = std::filesystem;

namespace {

// One calendars folder per size, made once and removed at exit.
class Workspace {
 public:
  ~Workspace() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  std::string folder_for(int events) {
    if (root_.empty()) {
      char tmpl[] = "/tmp/mobrin-bench-XXXXXX";
      root_ = ::mkdtemp(tmpl);
    }
    fs::path folder = root_ / ("cal" + std::to_string(events));
    if (!fs::exists(folder)) {
      fs::create_directories(folder);
      replace_file((folder / "bench.ics").string(), benchgen::make_calendar(events));
    }
    return folder.string();
  }

 private:
  fs::path root_;
};
Workspace workspace;

void use_folder(const std::string& folder) { use_calendar_folder(folder, 5); }

void report_size(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["events"] = static_cast<double>(state.range(0));
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_LoadFloor(benchmark::State& state) {
  const std::string path = workspace.folder_for(static_cast<int>(state.range(0))) + "/bench.ics";
  std::size_t size = 0;
  for (auto _ : state) {
    std::string bytes = read_file(path);
    size = bytes.size();
    benchmark::DoNotOptimize(std::count(bytes.begin(), bytes.end(), '\n'));
  }
  report_size(state, size);
}

void BM_Load(benchmark::State& state) {
  const std::string folder = workspace.folder_for(static_cast<int>(state.range(0)));
  QuietStdout quiet;
  for (auto _ : state) {
    state.PauseTiming();
    use_folder(folder);  // emptying the previous run's tables is not timed
    state.ResumeTiming();
    parse_ics_files();
    benchmark::DoNotOptimize(EventsTable.size());
  }
  report_size(state, fs::file_size(folder + "/bench.ics"));
}

// Loads the size's calendar once and returns its serialised bytes.
std::string load_for_save(const std::string& folder) {
  QuietStdout quiet;
  use_folder(folder);
  parse_ics_files();
  return ical::serialize(*CalendarsTable.at("bench.ics"));
}

void BM_SaveFloorPlain(benchmark::State& state) {
  const std::string folder = workspace.folder_for(static_cast<int>(state.range(0)));
  const std::string bytes = load_for_save(folder);
  const std::string path = folder + "/floor.out";
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    ::close(fd);
  }
  report_size(state, bytes.size());
}

void BM_SaveFloorDurable(benchmark::State& state) {
  const std::string folder = workspace.folder_for(static_cast<int>(state.range(0)));
  const std::string bytes = load_for_save(folder);
  const std::string path = folder + "/floor.out";
  for (auto _ : state) replace_file(path, bytes);
  report_size(state, bytes.size());
}

void BM_Save(benchmark::State& state) {
  const std::string folder = workspace.folder_for(static_cast<int>(state.range(0)));
  const std::string bytes = load_for_save(folder);
  QuietStdout quiet;
  for (auto _ : state) {
    CalendarsDirty.set("bench.ics", true);
    generate_ics_files();
  }
  report_size(state, bytes.size());
}

// The check a save makes before writing a calendar whose file nobody else
// touched: one stat (the file last changed long before it was read).
void BM_ChangeCheckUnchanged(benchmark::State& state) {
  const std::string folder = workspace.folder_for(static_cast<int>(state.range(0)));
  const std::string path = folder + "/bench.ics";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(path, old);
  load_for_save(folder);
  for (auto _ : state) benchmark::DoNotOptimize(calendar_change_on_disk(folder, "bench.ics"));
  if (calendar_change_on_disk(folder, "bench.ics") != DiskChange::Unchanged)
    state.SkipWithError("the check saw a change");
}

// A save that finds one event changed by another program and one edited
// here: read the file, merge, write. Compare with BM_Save of the same size.
void BM_MergedSave(benchmark::State& state) {
  const std::string folder = workspace.folder_for(static_cast<int>(state.range(0)));
  const std::string path = folder + "/bench.ics";
  const std::string original = read_file(path);
  QuietStdout quiet;
  for (auto _ : state) {
    state.PauseTiming();
    replace_file(path, original);
    use_folder(folder);
    parse_ics_files();
    // An edit here to the first event, and another program's to the last.
    auto& cal = *CalendarsTable.at("bench.ics");
    auto events = cal.children("VEVENT");
    replace_vevent_property(*events.front(), "SUMMARY", "edited here");
    CalendarsDirty.set("bench.ics", true);
    std::string theirs = original;
    const std::size_t at = theirs.rfind("SUMMARY:");
    theirs.insert(at + 8, "edited there ");
    replace_file(path, theirs);
    state.ResumeTiming();
    generate_ics_files();
  }
  state.counters["events"] = static_cast<double>(state.range(0));
}

// One look of the running program's folder watch when nothing changed: the
// listing and a stat per calendar, paid every second.
void BM_FolderCheckUnchanged(benchmark::State& state) {
  const std::string folder = workspace.folder_for(static_cast<int>(state.range(0)));
  fs::last_write_time(folder + "/bench.ics", fs::file_time_type::clock::now() - std::chrono::hours(1));
  load_for_save(folder);
  FolderWatch watch;
  for (auto _ : state) benchmark::DoNotOptimize(watch.check());
  if (watch.check().any()) state.SkipWithError("the check saw a change");
}

// The store's part of a live reload: the watch finds the calendar changed
// by another program and reads it in place of what was loaded.
void BM_LiveReload(benchmark::State& state) {
  const std::string folder = workspace.folder_for(static_cast<int>(state.range(0)));
  const std::string path = folder + "/bench.ics";
  const std::string original = read_file(path);
  std::string theirs = original;
  theirs.insert(theirs.rfind("SUMMARY:") + 8, "edited there ");
  load_for_save(folder);
  QuietStdout quiet;
  FolderWatch watch;
  bool flip = false;
  for (auto _ : state) {
    state.PauseTiming();
    replace_file(path, (flip = !flip) ? theirs : original);
    state.ResumeTiming();
    if (watch.check().reloaded.size() != 1) state.SkipWithError("no reload");
  }
  replace_file(path, original);
  state.counters["events"] = static_cast<double>(state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LoadFloor)->Apply(sizes);
BENCHMARK(BM_Load)->Apply(sizes);
BENCHMARK(BM_SaveFloorPlain)->Apply(sizes);
BENCHMARK(BM_SaveFloorDurable)->Apply(sizes);
BENCHMARK(BM_Save)->Apply(sizes);
BENCHMARK(BM_ChangeCheckUnchanged)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergedSave)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderCheckUnchanged)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveReload)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
