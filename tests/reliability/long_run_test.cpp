// Long runs of a real session under Xvfb: page turns of four windows in
// Tandem, and create/update/delete cycles through the store operations and
// the month windows' entry functions that the event dialogs call. Memory
// must stop growing once the first steps have warmed the caches, and clone
// windows that were opened and closed must leave no Tcl command, variable or
// timer behind. MOBRIN_LONG_RUN=1 runs the full counts (10,000 page turns,
// 2,000 cycles) and prints the figures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "gui/month_window.h"
#include "rel_support.h"
#include "store/edit.h"
#include "store/identifiers.h"
#include "store/load.h"
#include "store/store_startup.h"
#include "store/tables.h"
#include "gui/tk/command.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"
#include "support/gui_fixture.h"
#include "support/tk_env.h"

#if defined(__SANITIZE_ADDRESS__)
#define MOBRIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOBRIN_ASAN 1
#endif
#endif
#ifdef MOBRIN_ASAN
// From the sanitizer runtime (its header is not installed with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_print_memory_profile(std::size_t top_percent, std::size_t max_number_of_contexts);
#endif

using namespace mobrin;

namespace {

bool long_run() {
  const char* v = std::getenv("MOBRIN_LONG_RUN");
  return v && std::string(v) == "1";
}

long rss_kib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes the program holds. Under AddressSanitizer freed blocks wait in a
// quarantine of up to 256 MiB, which RSS counts, so the allocator's own
// count of live bytes is the measure there; RSS is printed as well.
long live_kib() {
#ifdef MOBRIN_ASAN
  return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
  return rss_kib();
#endif
}

// With MOBRIN_HEAP_PROFILE=1 under AddressSanitizer: the live allocations
// by where they were made, to find what grows.
void print_heap_profile() {
#ifdef MOBRIN_ASAN
  if (std::getenv("MOBRIN_HEAP_PROFILE")) __sanitizer_print_memory_profile(90, 15);
#endif
}

// Two calendars with about 25 events in every month of 2023 to 2025.
std::string busy_calendar(const std::string& tag) {
  std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Reliability tests//EN\r\n";
  int n = 0;
  for (int year = 2023; year <= 2025; ++year)
    for (int month = 1; month <= 12; ++month)
      for (int k = 0; k < 12; ++k) {
        char dates[64];
        std::snprintf(dates, sizeof dates, "%04d%02d%02d", year, month, (k * 7 + (tag == "b" ? 3 : 0)) % 28 + 1);
        out += "BEGIN:VEVENT\r\nUID:" + tag + std::to_string(++n) + "\r\nDTSTAMP:20230101T090000\r\n";
        out += std::string("DTSTART;VALUE=DATE:") + dates + "\r\nSUMMARY:" + tag + " event " + std::to_string(n) +
               "\r\nCATEGORIES:" + (k % 2 ? "work" : "home") + "\r\nEND:VEVENT\r\n";
      }
  return out + "END:VCALENDAR\r\n";
}

struct TclCounts {
  std::size_t commands, vars, afters, kept;
  bool operator==(const TclCounts&) const = default;
};

std::size_t list_length(tk::Interp& in, const std::string& list) {
  return std::stoul(in.call({"llength", list}));
}

TclCounts tcl_counts(tk::Interp& in) {
  return {list_length(in, in.call({"info", "commands"})), list_length(in, in.call({"info", "vars"})),
          list_length(in, in.call({"after", "info"})), tk::kept_window_count()};
}

std::ostream& operator<<(std::ostream& o, const TclCounts& c) {
  return o << c.commands << " commands, " << c.vars << " variables, " << c.afters << " timers, " << c.kept
           << " kept windows";
}

const std::string kCreate = "Mobrin 3.0 - Create Event";
const std::string kEdit = "Mobrin 3.0 - View/Edit Event";

class LongRunTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    rel::fs::create_directory(scratch_.path() / "Calendars");
    rel::spit(scratch_.path() / "Calendars" / "a.ics", busy_calendar("a"));
    rel::spit(scratch_.path() / "Calendars" / "b.ics", busy_calendar("b"));
    run_settings_ = {{"icspath", Value((scratch_.path() / "Calendars").string())},
                    {"maxbackups", Value(3)},
                    {"retainLiteralBackslashes", Value(false)},
                    {"category_colors", Value(Value::Mapping{{"work", Value("red")}})},
                    {"calendar_colors", Value(Value::Mapping{{"b.ics", Value("green")}})}};
    testsupport::use_settings(run_settings_);
    testsupport::stdout_lines([] {
      store_startup();
      parse_ics_files();
    });
  }

  // The dialog settings on top of this run's settings.
  static Value::Mapping dialog_settings_for_run() {
    Value::Mapping m = testsupport::dialog_settings();
    for (const auto& [k, v] : run_settings_) {
      bool found = false;
      for (auto& [key, value] : m)
        if (key == k) value = v, found = true;
      if (!found) m.emplace_back(k, v);
    }
    return m;
  }

  // The main window and three clones, all on June 2024, Tandem on.
  void open_four_windows() {
    auto main = MonthWindow::create(".");
    testsupport::stdout_lines([&] {
      main->onGoToDate("06/15/2024");
      main->onClone();
      main->onClone();
      OpenMonthWindows.back()->onClone();
      in().call({".topbar.sub.tandem", "invoke"});
    });
    testsupport::pump();
    ASSERT_EQ(OpenMonthWindows.size(), 4u);
    for (const auto& w : OpenMonthWindows) ASSERT_TRUE(w->tandem_on());
  }

  // Each window shows exactly the events of its viewed month.
  void expect_entries_match_the_month() {
    for (const auto& w : OpenMonthWindows) {
      std::size_t events = 0;
      for (const auto& [date, day] : EventsTable)
        if (date.month == w->viewdate.month() && date.year == w->viewdate.year()) events += day.size();
      EXPECT_EQ(w->entry_count(), events) << w->root;
    }
  }

  rel::Scratch scratch_;
  static inline Value::Mapping run_settings_;
};

TEST_F(LongRunTest, PageTurnsOfFourTandemWindowsDoNotGrowMemory) {
  const int warmup = long_run() ? 1000 : 300;
  const int turns = long_run() ? 10000 : 900;
  open_four_windows();
  ASSERT_FALSE(HasFatalFailure());
  // Next month and next year by the buttons, back again, round and round,
  // so the windows stay among the months with events.
  const char* const cycle[] = {".toolbar.nextmo", ".toolbar.nextmo", ".toolbar.nextyr", ".toolbar.prevmo",
                               ".toolbar.prevmo", ".toolbar.prevyr"};
  long live_start = 0, rss_start = 0;
  const auto t0 = std::chrono::steady_clock::now();
  {
  rel::QuietStdout quiet;
  for (int i = 0; i < turns; ++i) {
    if (i == warmup) {
      live_start = live_kib();
      rss_start = rss_kib();
    }
    in().call({cycle[i % 6], "invoke"});
    testsupport::pump();  // the event loop runs between two clicks of a person
  }
  testsupport::pump();
  }
  const long live_end = live_kib(), rss_end = rss_kib();
  print_heap_profile();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("page turns: %d (x4 windows) in %.1f s; after %d: live %ld KiB, RSS %ld KiB; at end: live %ld KiB, "
              "RSS %ld KiB\n",
              turns, secs, warmup, live_start, rss_start, live_end, rss_end);
  // Where the cycle of steps leaves June 2024 after `turns` steps.
  const int step_months[] = {1, 1, 12, -1, -1, -12};
  int months = 2024 * 12 + 5;
  for (int i = 0; i < turns % 6; ++i) months += step_months[i];
  for (const auto& w : OpenMonthWindows) {
    EXPECT_EQ(w->viewdate.month(), months % 12 + 1) << w->root;
    EXPECT_EQ(w->viewdate.year(), months / 12) << w->root;
  }
  expect_entries_match_the_month();
  // One leaked entry widget per page turn would hold far more than this.
  EXPECT_LT(live_end - live_start, 4 * 1024) << "memory grew after the first " << warmup << " page turns";
}

// Each cycle as a person does it: a double click on a day and Create, a
// double click on the new entry in a clone and Update, a double click on it
// in the main window and Delete.
TEST_F(LongRunTest, CreateUpdateDeleteCyclesThroughTheDialogsDoNotGrowMemory) {
  const int warmup = long_run() ? 1000 : 60;
  const int cycles = long_run() ? 2000 : 200;
  testsupport::use_settings({}, dialog_settings_for_run());
  std::vector<std::string> failures;
  auto reporting = std::make_unique<testsupport::CallbackErrorReporterScope>(
      [&](const std::string& what) { failures.push_back(what); });
  open_four_windows();
  ASSERT_FALSE(HasFatalFailure());
  const MonthWindowPtr main = OpenMonthWindows[0], clone = OpenMonthWindows[2];
  const std::size_t components = CalendarsTable.at("a.ics")->items().size();
  const std::size_t events_before = EventsTable.at(Edate(6, 1, 2024)).size();
  long live_start = 0, rss_start = 0;
  const auto t0 = std::chrono::steady_clock::now();
  {
    rel::QuietStdout quiet;
    for (int i = 0; i < cycles && !HasFailure(); ++i) {
      if (i == warmup) {
        live_start = live_kib();
        rss_start = rss_kib();
      }
      const int day = i % 28 + 1;
      const Edate date(6, day, 2024);
      const std::string calendar = i % 2 ? "a.ics" : "b.ics";
      testsupport::when_dialog(kCreate, [&](const std::string& d) {
        testsupport::set_text(d + ".form.summary", "cycle " + std::to_string(i));
        testsupport::set_text(d + ".form.desc.text", "made by\nthe long run");
        testsupport::set_text(d + ".form.cat.entry", "home");
        testsupport::pick_menu(d + ".form.calendar", calendar);
        testsupport::press(d, "Create");
      });
      testsupport::double_click(main->daywidgets[main->viewdate.day_to_index(day)].frame);
      const EventDataPtr* made = nullptr;
      for (const auto& [uid, r] : EventsTable.at(date))
        if (r->summary == "cycle " + std::to_string(i)) made = &r;
      ASSERT_NE(made, nullptr) << "cycle " << i << ": nothing was created";
      const EventDataPtr record = *made;
      EXPECT_EQ(record->calendar, calendar);
      testsupport::pump();  // the new entries are mapped

      testsupport::when_dialog(kEdit, [&](const std::string& d) {
        testsupport::set_text(d + ".form.summary", "updated " + std::to_string(i));
        testsupport::set_text(d + ".form.cat.entry", "work");
        testsupport::press(d, "Update");
      });
      testsupport::double_click(clone->entry_for(*record));
      ASSERT_EQ(record->summary, "updated " + std::to_string(i));
      for (const auto& w : OpenMonthWindows) ASSERT_EQ(testsupport::entry_text(w->entry_for(*record)), record->summary);

      testsupport::pump();
      testsupport::when_dialog(kEdit, [&](const std::string& d) { testsupport::press(d, "Delete"); });
      testsupport::double_click(main->entry_for(*record));
      for (const auto& w : OpenMonthWindows) ASSERT_EQ(w->entry_for(*record), "") << "cycle " << i;
      testsupport::pump();
    }
  }
  const long live_end = live_kib(), rss_end = rss_kib();
  print_heap_profile();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("create/update/delete cycles through the dialogs: %d (4 windows) in %.1f s; after %d: live %ld KiB, "
              "RSS %ld KiB; at end: live %ld KiB, RSS %ld KiB\n",
              cycles, secs, warmup, live_start, rss_start, live_end, rss_end);
  reporting.reset();
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(CalendarsTable.at("a.ics")->items().size(), components) << "every added component was removed";
  EXPECT_EQ(EventsTable.at(Edate(6, 1, 2024)).size(), events_before);
  expect_entries_match_the_month();
  // Three dialogs open and close per cycle; one left behind, or a leaked
  // record, entry or component per cycle, would pass this bound. The uids
  // used stay recorded (a few dozen bytes each).
  EXPECT_LT(live_end - live_start, 2 * 1024) << "memory grew after the first " << warmup << " cycles";
}

TEST_F(LongRunTest, ClosedClonesLeaveNoTclCommandVariableOrTimer) {
  auto main = MonthWindow::create(".");
  testsupport::stdout_lines([&] { main->onGoToDate("06/15/2024"); });
  testsupport::pump();
  const TclCounts before = tcl_counts(in());
  const int rounds = long_run() ? 200 : 20;
  {
  rel::QuietStdout quiet;
  for (int round = 0; round < rounds; ++round) {
    // Clones of clones, paged in Tandem, then closed in mixed order.
    main->onClone();
    OpenMonthWindows.back()->onClone();
    main->onClone();
    in().call({".topbar.sub.tandem", "invoke"});
    for (const char* b : {".toolbar.nextmo", ".toolbar.prevmo"}) in().call({b, "invoke"});
    in().call({".topbar.sub.tandem", "invoke"});
    testsupport::pump();
    for (int k : {2, 1, 1}) {
      auto clone = OpenMonthWindows[k];
      clone->onQuit();
    }
    testsupport::pump();
  }
  }
  ASSERT_EQ(OpenMonthWindows.size(), 1u);
  const TclCounts after = tcl_counts(in());
  std::printf("%d rounds of 3 clones: before %zu commands, %zu variables; after %zu commands, %zu variables\n",
              rounds, before.commands, before.vars, after.commands, after.vars);
  EXPECT_EQ(after, before) << "before: " << before;
  expect_entries_match_the_month();
}

}  // namespace
