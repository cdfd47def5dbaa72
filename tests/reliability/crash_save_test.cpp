// A save killed with SIGKILL at every step of its backup and write phases,
// and at timed points, must leave every calendar either exactly as it was or
// exactly as saved, every backup a whole copy, no stray file that could be
// taken for a calendar or a backup, and a folder the next start loads.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include "ical/parse.h"
#include "ical/write.h"
#include "rel_support.h"
#include "store/disk_state.h"
#include "store/edit.h"
#include "store/file_io.h"
#include "store/identifiers.h"
#include "store/leftovers.h"
#include "store/load.h"
#include "store/merge.h"
#include "store/save.h"
#include "store/tables.h"

using namespace mobrin;
using namespace rel;

namespace {

constexpr int kCalendars = 20;
constexpr int kMaxBackups = 2;
constexpr std::time_t kSaveTime = 1709647629;  // one clock reading for every run

std::string calendar_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "c%02d.ics", i);
  return name;
}

// Calendars c01..c20; c01..c05 have two old backups each, so with
// maxbackups 2 each of those saves prunes one.
void make_template(const fs::path& dir) {
  fs::create_directories(dir / "Calendars" / "Backups");
  for (int i = 1; i <= kCalendars; ++i) {
    const std::string name = calendar_name(i);
    spit(dir / "Calendars" / name, calendar_text(name.substr(0, 3), 3 + i % 4));
    if (i <= 5)
      for (int k = 1; k <= 2; ++k)
        spit(dir / "Calendars" / "Backups" / ("date0" + std::to_string(k) + "0101-time120000--" + name),
             "old backup " + std::to_string(k) + " of " + name);
  }
}

// Changes every calendar: one summary edited, one event added, one deleted.
void edit_every_calendar() {
  std::map<std::string, std::vector<std::pair<Edate, EventDataPtr>>> by_calendar;
  for (const auto& [date, day] : EventsTable)
    for (const auto& [uid, r] : day) by_calendar[r->calendar].emplace_back(date, r);
  for (auto& [name, events] : by_calendar) {
    std::sort(events.begin(), events.end(),
              [](const auto& a, const auto& b) { return a.second->uid < b.second->uid; });
    EventDataPtr first = events.front().second;
    first->summary = "edited \xE2\x9C\x93 " + first->summary;
    update_event_summary(first, first->summary);
    delete_event_data(events.back().first, events.back().second);
    auto added = std::make_shared<EventData>();
    added->uid = new_unique_uid();
    added->calendar = name;
    added->summary = "added to " + name;
    added->description = "two\nlines";
    added->category = "work";
    add_event_data(Edate(6, 15, 2025), added);
  }
}

// Another program's change to calendar `name` (loaded as `text`), beside
// the edits in memory: its name, the summary of an event memory left alone
// (not the first or last by uid), and an event of its own.
std::string changed_elsewhere(const std::string& name, std::string text) {
  const std::string tag = name.substr(0, 3);
  auto replace = [&text](const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  replace("X-WR-CALNAME:" + tag + "\r\n", "X-WR-CALNAME:" + tag + " renamed elsewhere\r\n");
  replace("SUMMARY:Event 2 of ", "SUMMARY:Changed elsewhere: Event 2 of ");
  replace("END:VCALENDAR\r\n",
          "BEGIN:VEVENT\r\nUID:elsewhere-" + tag + "@example.org\r\nDTSTAMP:20240301T080000Z\r\n"
          "DTSTART;VALUE=DATE:20240320\r\nSUMMARY:Added elsewhere to " + tag + "\r\nEND:VEVENT\r\n"
          "END:VCALENDAR\r\n");
  return text;
}

class CrashSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { prepare(false); }

  // The calendars are loaded and changed once, here; each run's child
  // inherits that state and only saves. With `outside_change`, another
  // program then changes most files (all but every fifth), so the save
  // merges them: the files on disk before the save (the template's) are
  // the changed ones, and what it writes is the merge.
  void prepare(bool outside_change) {
    make_template(scratch_.path() / "template");
    fs::create_directories(run());
    reset_run();
    ASSERT_EQ(::chdir(run().c_str()), 0);
    set_clock_source([] { return kSaveTime; });
    set_save_reporter(&popups_);
    QuietStdout quiet;
    use_store_settings("Calendars", kMaxBackups);
    parse_ics_files();
    edit_every_calendar();
    fs::create_directory(scratch_.path() / "expected");
    for (const auto& [name, calendar] : CalendarsTable) {
      std::string saved = ical::serialize(*calendar);
      if (outside_change && std::stoi(name.substr(1, 2)) % 5 != 0) {
        const std::string loaded = slurp(original(name));
        const std::string theirs = changed_elsewhere(name, loaded);
        spit(original(name), theirs);
        const MergeResult merged =
            merge_calendars(*ical::parse_calendar(loaded), *calendar, *ical::parse_calendar(theirs));
        ASSERT_TRUE(merged.calendar && merged.conflicts.empty()) << name;
        saved = ical::serialize(*merged.calendar);
        for (const char* both : {"renamed elsewhere", "Changed elsewhere: Event 2", "Added elsewhere",
                                 "edited \xE2\x9C\x93", "added to "})
          ASSERT_NE(saved.find(both), std::string::npos) << name << ": the merge keeps " << both;
        ++merged_calendars_;
      }
      spit(scratch_.path() / "expected" / name, saved);
    }
    reset_run();
  }
  void TearDown() override {
    set_save_reporter(nullptr);
    set_clock_source({});
    if (::chdir("/") != 0) {
      ADD_FAILURE() << "chdir";
    }
  }

  fs::path run() const { return scratch_.path() / "run"; }
  fs::path calendars() const { return run() / "Calendars"; }
  fs::path original(const std::string& name) const { return scratch_.path() / "template" / "Calendars" / name; }
  fs::path expected(const std::string& name) const { return scratch_.path() / "expected" / name; }

  // The calendars folder as it was before any save (the working folder stays).
  void reset_run() {
    fs::remove_all(calendars());
    fs::copy(scratch_.path() / "template" / "Calendars", calendars(), fs::copy_options::recursive);
  }

  // In the child: the save, with SIGKILL at step `kill_at` (0: never).
  // Writes the number of steps and the save's duration beside the run.
  void save_in_child(int kill_at, int ready_fd) {
    int steps = 0;
    set_file_fault_hook([&steps, kill_at](FileOp, const std::string&) {
      if (++steps == kill_at) ::kill(::getpid(), SIGKILL);
      return 0;
    });
    if (ready_fd >= 0) (void)!::write(ready_fd, "r", 1);
    const auto start = std::chrono::steady_clock::now();
    const bool backed_up = backup_ics_files();
    if (backed_up) generate_ics_files();
    const auto took = std::chrono::steady_clock::now() - start;
    set_file_fault_hook({});
    EXPECT_TRUE(backed_up);
    EXPECT_TRUE(popups_.popups.empty()) << popups_.popups.front().message;
    spit(scratch_.path() / "steps", std::to_string(steps));
    spit(scratch_.path() / "micros",
         std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  }

  // Everything a killed save may leave, checked; `what` names the run.
  void check_what_is_left(const std::string& what) {
    const std::string stamp = "date240305-time140709--";
    std::set<std::string> calendars_seen;
    for (const std::string& entry : names_in(calendars())) {
      if (entry == "Backups") continue;
      if (entry[0] == '.') continue;  // a temporary file of the killed write: hidden, never loaded
      calendars_seen.insert(entry);
      const std::string now = slurp(calendars() / entry), old = slurp(original(entry)),
                        saved = slurp(expected(entry));
      const bool is_old = now == old, is_new = now == saved;
      EXPECT_TRUE(is_old || is_new) << what << ": " << entry << " is neither its old nor its new content";
      if (is_new) {
        const fs::path backup = calendars() / "Backups" / (stamp + entry);
        EXPECT_TRUE(fs::exists(backup) && slurp(backup) == old)
            << what << ": " << entry << " was rewritten without a whole backup of its old content";
      }
    }
    EXPECT_EQ(calendars_seen.size(), std::size_t(kCalendars)) << what;
    EXPECT_EQ(list_calendar_files(calendars().string()).size(), std::size_t(kCalendars))
        << what << ": a leftover file is listed as a calendar";

    for (const std::string& entry : names_in(calendars() / "Backups")) {
      if (entry[0] == '.') continue;
      const fs::path p = calendars() / "Backups" / entry;
      const fs::path template_copy = scratch_.path() / "template" / "Calendars" / "Backups" / entry;
      if (fs::exists(template_copy)) {
        EXPECT_TRUE(slurp(p) == slurp(template_copy)) << what << ": old backup " << entry << " changed";
        continue;
      }
      ASSERT_TRUE(entry.starts_with(stamp)) << what << ": stray file in Backups: " << entry;
      const std::string name = entry.substr(stamp.size());
      const std::string copy = slurp(p), old = slurp(original(name));
      EXPECT_TRUE(copy == old) << what << ": backup " << entry << " is not whole (" << copy.size() << " of "
                               << old.size() << " bytes)";
    }
    // The next start removes the killed save's temporary files (its pid is
    // gone): no hidden file is left in either folder.
    {
      QuietStdout quiet;
      remove_leftover_temp_files();
    }
    for (const fs::path& folder : {calendars(), calendars() / "Backups"})
      for (const std::string& entry : names_in(folder))
        EXPECT_NE(entry[0], '.') << what << ": leftover " << (folder / entry);
    // The next start loads every calendar. The changed tables are put back
    // afterwards for the next run's child.
    const auto calendars_table = CalendarsTable;
    const auto events_table = EventsTable;
    const auto dirty_table = CalendarsDirty;
    const auto on_disk = CalendarsOnDisk;  // the merge's base, which a load replaces
    {
      QuietStdout quiet;
      EXPECT_NO_THROW(parse_ics_files()) << what;
    }
    EXPECT_EQ(CalendarsTable.size(), std::size_t(kCalendars)) << what;
    CalendarsTable = calendars_table;
    EventsTable = events_table;
    CalendarsDirty = dirty_table;
    CalendarsOnDisk = on_disk;
  }

  void kill_at_every_step();
  void kill_at_timed_points();

  Scratch scratch_;
  PopupLog popups_;
  int merged_calendars_ = 0;
};

// The same sweeps over a save that finds most files changed by another
// program and merges them before writing.
class CrashMergedSaveTest : public CrashSaveTest {
 protected:
  void SetUp() override {
    prepare(true);
    ASSERT_EQ(merged_calendars_, kCalendars - kCalendars / 5);
  }
};

void CrashSaveTest::kill_at_every_step() {
  ChildEnd dry = run_in_child([&] { save_in_child(0, -1); });
  ASSERT_EQ(dry.exit_code, 0) << "the uninterrupted save must succeed";
  const int steps = std::stoi(slurp(scratch_.path() / "steps"));
  // list + 2 removals + read/create/write/set-attributes/fsync per copy, and
  // create/write/fsync/set-attributes/rename per rewrite: at least these.
  ASSERT_GE(steps, kCalendars * 10);
  std::printf("a save of %d changed calendars takes %d file steps; killing it at each\n", kCalendars, steps);
  check_what_is_left("uninterrupted save");
  for (int i = 1; i <= kCalendars; ++i)
    EXPECT_TRUE(slurp(calendars() / calendar_name(i)) == slurp(expected(calendar_name(i)))) << calendar_name(i);
  EXPECT_FALSE(fs::exists(calendars() / "Backups" / ("date010101-time120000--" + calendar_name(1))))
      << "the oldest backup is pruned";
  EXPECT_TRUE(fs::exists(calendars() / "Backups" / ("date020101-time120000--" + calendar_name(1))));

  for (int kill_at = 1; kill_at <= steps; ++kill_at) {
    reset_run();
    ChildEnd end = run_in_child([&] { save_in_child(kill_at, -1); });
    ASSERT_EQ(end.signal, SIGKILL) << "step " << kill_at << " exit " << end.exit_code;
    check_what_is_left("killed at step " + std::to_string(kill_at) + " of " + std::to_string(steps));
    if (HasFailure()) break;  // one clear report rather than hundreds
  }
}

void CrashSaveTest::kill_at_timed_points() {
  ASSERT_EQ(run_in_child([&] { save_in_child(0, -1); }).exit_code, 0);
  const long took = std::stol(slurp(scratch_.path() / "micros"));
  constexpr int kPoints = 40;
  int killed = 0;
  for (int i = 0; i <= kPoints; ++i) {
    reset_run();
    const long delay = took * i / kPoints;
    ChildEnd end = run_in_child([&](int ready) { save_in_child(0, ready); },
                                [&](int pid) {
                                  std::this_thread::sleep_for(std::chrono::microseconds(delay));
                                  ::kill(pid, SIGKILL);
                                });
    if (end.signal == SIGKILL) ++killed;
    else ASSERT_EQ(end.exit_code, 0);
    check_what_is_left("killed after " + std::to_string(delay) + " us of a " + std::to_string(took) + " us save");
    if (HasFailure()) break;
  }
  std::printf("timed kills: %d of %d landed inside a %ld us save\n", killed, kPoints + 1, took);
  EXPECT_GT(killed, 0) << "no timed kill landed inside a save";
}

TEST_F(CrashSaveTest, KilledAtEveryStepLeavesOldOrNewContentAndWholeBackups) { kill_at_every_step(); }

TEST_F(CrashSaveTest, KilledAtTimedPointsLeavesOldOrNewContentAndWholeBackups) { kill_at_timed_points(); }

TEST_F(CrashMergedSaveTest, KilledAtEveryStepLeavesOldOrMergedContentAndWholeBackups) {
  kill_at_every_step();
}

TEST_F(CrashMergedSaveTest, KilledAtTimedPointsLeavesOldOrMergedContentAndWholeBackups) {
  kill_at_timed_points();
}

}  // namespace
