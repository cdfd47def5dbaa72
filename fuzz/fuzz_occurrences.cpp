// libFuzzer target: one calendar file through the occurrence view, with
// every view setting on. Whatever its rules and zones say, each question
// must end promptly (libFuzzer's -timeout turns a freeze into a fault) and
// keep its memory bounded (-rss_limit_mb): a month near the start of its
// first event, today's month, a month past libical's years, and a year.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/attribute_proxy.h"
#include "store/edate.h"
#include "store/load.h"
#include "store/occurrences.h"
#include "store/store_error.h"
#include "store/store_startup.h"
#include "store/tables.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The store's trace and warning lines would flood the fuzzer's output.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  mobrin::Configs = mobrin::AttributeProxy(mobrin::Value(mobrin::Value::Mapping{}), mobrin::Value(), false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mobrin;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  store_startup();
  try {
    load_calendar_text("fuzz/fuzz.ics", "fuzz.ics", text);
  } catch (const StoreError&) {
    return 0;  // refused cleanly
  }
  ViewSettings all;
  all.expandrepeats = all.spandays = all.localzones = all.showtimes = true;
  const OccurrenceIndex index(all);
  int year = 2024, month = 3;
  if (!EventsTable.empty()) {
    year = EventsTable.begin()->first.year;
    month = EventsTable.begin()->first.month;
  }
  const int years[] = {year, 2026, 2600, 9999};
  for (int y : years) {
    if (y < 1 || y > 9999) continue;
    const int m = y == year ? month : 1 + static_cast<int>(size % 12);
    (void)index.days(Edate(m, 1, y), Edate(m, 28, y));
  }
  (void)index.days(Edate(1, 1, 2026), Edate(12, 31, 2026));
  store_startup();
  return 0;
}
