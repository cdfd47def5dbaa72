/*
 * Gives each store test its own folder, fixed clock and settings. SetUp makes a temporary folder,
 * moves into it, sets the clock and starts the store through settings; put and put_fixture then
 * write calendars for the test to load. The clock, fault hook, popup reporter and working
 * directory belong to the whole process, so TearDown resets them before it deletes the folder.
 */
#include "store_fixture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "config/attribute_proxy.h"
#include "store/file_io.h"
#include "store/identifiers.h"
#include "store/save.h"
#include "store/store_startup.h"

namespace storetest {

std::string fixture_path(const std::string& name) {
  return std::string(MOBRIN_SOURCE_DIR) + "/tests/store/fixtures/" + name;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::time_t fixed_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

mobrin::FileFaultHook make_fault_hook(std::vector<FaultPlan> plans) {
  // Shared, because copying a std::function copies the lambda, and each copy must go on with the
  // same counts.
  auto counts = std::make_shared<std::vector<int>>(plans.size(), 0);
  return [plans = std::move(plans), counts](mobrin::FileOp op, const std::string& path) {
    for (std::size_t i = 0; i < plans.size(); ++i) {
      const FaultPlan& p = plans[i];
      if (p.op != op || path.find(p.path_part) == std::string::npos) continue;
      // With nth 2, the first match passes, the second returns err and the third passes unless
      // sticky. A plan that fails a step ends the loop, so later plans don't count that step.
      int n = ++(*counts)[i];
      if (n == p.nth || (p.sticky && n > p.nth)) return p.err;
    }
    return 0;
  };
}

void StoreTest::SetUp() {
  char tmpl[] = "/tmp/mobrin-store-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  root = tmpl;
  calendars = root / "Calendars";
  fs::create_directory(calendars);
  ASSERT_EQ(::chdir(root.c_str()), 0);
  mobrin::set_clock_source([] { return fixed_time(); });
  mobrin::set_save_reporter(&reporter);
  settings({});
}

void StoreTest::TearDown() {
  mobrin::set_file_fault_hook({});
  mobrin::set_save_reporter(nullptr);
  mobrin::set_clock_source({});
  if (::chdir("/") != 0) ADD_FAILURE() << "chdir";
  std::error_code ec;
  // A test may have taken rights away from the folder, which would stop remove_all from emptying
  // it.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root, ec);
}

void StoreTest::settings(mobrin::Value::Mapping extra) {
  auto has = [&](const char* key) {
    for (auto& [k, v] : extra)
      if (k == key) return true;
    return false;
  };
  if (!has("icspath")) extra.emplace_back("icspath", mobrin::Value("Calendars"));
  if (!has("maxbackups")) extra.emplace_back("maxbackups", mobrin::Value(5));
  mobrin::Configs = mobrin::AttributeProxy(mobrin::Value(std::move(extra)), mobrin::Value(), true);
  mobrin::store_startup();
}

fs::path StoreTest::put(const std::string& name, std::string_view text) {
  fs::path p = calendars / name;
  spit(p, text);
  return p;
}

fs::path StoreTest::put_fixture(const std::string& fixture, const std::string& as) {
  return put(as.empty() ? fixture : as, slurp(fixture_path(fixture)));
}

std::vector<std::string> StoreTest::traced(const std::function<void()>& f) {
  ::testing::internal::CaptureStdout();
  // Capture has to end on a throw too: GoogleTest allows one stdout capture at a time, and the
  // next one would abort.
  try {
    f();
  } catch (...) {
    ::testing::internal::GetCapturedStdout();
    throw;
  }
  return split_lines(::testing::internal::GetCapturedStdout());
}

bool StoreTest::save() {
  bool ok = false;
  traced([&] {
    ok = mobrin::backup_ics_files();
    if (ok) mobrin::generate_ics_files();
  });
  return ok;
}

}  // namespace storetest
