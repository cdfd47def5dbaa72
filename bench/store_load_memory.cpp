// Peak memory of one load: `bench_store_load_memory FILE.ics` loads the file
// (as the only calendar of its folder) and prints the file size, the peak
// resident size before and after the load (getrusage) and their ratio.
// `bench_store_load_memory --make N FILE.ics` writes a generated calendar.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "calendar_generator.h"
#include "config/attribute_proxy.h"
#include "store/file_io.h"
#include "store/load.h"
#include "store/store_startup.h"
#include "store/tables.h"

using namespace mobrin;

namespace {

long peak_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;  // kilobytes on Linux
}

std::size_t event_count() {
  std::size_t n = 0;
  for (const auto& [date, day] : EventsTable) n += day.size();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--make") == 0) {
    replace_file(argv[3], benchgen::make_calendar(std::atoi(argv[2])));
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.ics | --make N FILE.ics\n", argv[0]);
    return 2;
  }
  const std::filesystem::path file = std::filesystem::absolute(argv[1]);
  Configs = AttributeProxy(Value(Value::Mapping{{"icspath", Value(file.parent_path().string())},
                                                {"retainLiteralBackslashes", Value(false)}}),
                           Value(), true);
  store_startup();
  const long before = peak_kb();
  parse_ics_files();
  const long after = peak_kb();
  const double file_kb = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
  std::printf("events %zu\nfile_kb %.0f\npeak_before_kb %ld\npeak_after_kb %ld\n", event_count(), file_kb,
              before, after);
  std::printf("load_peak_over_file %.2f\nprocess_peak_over_file %.2f\n", (after - before) / file_kb,
              after / file_kb);
  return 0;
}
