// A save when another program changed a calendar's file since it was
// loaded: both sides' edits survive, conflicts are asked about, a deleted
// file is written again only on request, and the backup holds the file as
// it was just before the write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <set>
#include <thread>

#include "store/disk_env.h"
#include "store/disk_state.h"
#include "store/edit.h"
#include "store/folder_watch.h"
#include "store/load.h"
#include "store/save.h"
#include "store/store_error.h"
#include "store/tables.h"
#include "store_fixture.h"

using namespace mobrin;
using namespace storetest;

namespace {

const char* const kWork =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:other\r\n"
    "BEGIN:VEVENT\r\nUID:a\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:20240110\r\nSUMMARY:Alpha\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:b\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:20240110\r\nSUMMARY:Beta\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

const char* const kGamma =
    "BEGIN:VEVENT\r\nUID:g\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:20240111\r\nSUMMARY:Gamma\r\nEND:VEVENT\r\n";

class OutsideChangeTest : public StoreTest {
 protected:
  void load() {
    traced([] { EXPECT_TRUE(parse_ics_files().empty()); });
  }
  EventDataPtr record(const Edate& d, const std::string& uid) {
    auto day = EventsTable.find(d);
    if (day == EventsTable.end()) return nullptr;
    const EventDataPtr* r = day->second.find(uid);
    return r ? *r : nullptr;
  }
  void edit_summary(const std::string& uid, const std::string& summary) {
    auto r = record(Edate(1, 10, 2024), uid);
    ASSERT_TRUE(r) << uid;
    r->summary = summary;
    update_event_summary(r, summary);
  }
  std::string file() { return slurp(calendars / "work.ics"); }
  std::set<std::string> backup_texts() {
    std::set<std::string> out;
    if (fs::exists(calendars / "Backups"))
      for (const auto& e : fs::directory_iterator(calendars / "Backups")) out.insert(slurp(e.path()));
    return out;
  }
};

TEST_F(OutsideChangeTest, AnOutsideEditAndAnEditHereBothSurvive) {
  put("work.ics", kWork);
  load();
  edit_summary("a", "Alpha (mine)");
  const std::string theirs = replaced(replaced(kWork, "SUMMARY:Beta", "SUMMARY:Beta (theirs)"),
                                      "END:VCALENDAR", std::string(kGamma) + "END:VCALENDAR");
  put("work.ics", theirs);
  EXPECT_EQ(calendar_change_on_disk("Calendars", "work.ics"), DiskChange::Changed);

  ASSERT_TRUE(save());
  const std::string out = file();
  for (const char* kept : {"SUMMARY:Alpha (mine)", "SUMMARY:Beta (theirs)", "SUMMARY:Gamma", "PRODID:other"})
    EXPECT_NE(out.find(kept), std::string::npos) << kept << " in\n" << out;
  EXPECT_TRUE(reporter.popups.empty());
  EXPECT_TRUE(reporter.conflicts_asked.empty());
  EXPECT_FALSE(*CalendarsDirty.find("work.ics"));
  EXPECT_EQ(backup_texts(), std::set<std::string>{theirs}) << "the backup is the file just before the write";
  // Memory now holds the merged calendar: the outside event is a record,
  // and the edited one is still the very record the windows hold.
  ASSERT_TRUE(record(Edate(1, 11, 2024), "g"));
  EXPECT_EQ(record(Edate(1, 10, 2024), "b")->summary, "Beta (theirs)");
  EXPECT_EQ(record(Edate(1, 10, 2024), "a")->summary, "Alpha (mine)");
  EXPECT_EQ(calendar_change_on_disk("Calendars", "work.ics"), DiskChange::Unchanged);

  // The next save compares with what this one wrote: no merge, no loss.
  edit_summary("b", "Beta (mine now)");
  ASSERT_TRUE(save());
  EXPECT_NE(file().find("SUMMARY:Beta (mine now)"), std::string::npos);
  EXPECT_NE(file().find("SUMMARY:Gamma"), std::string::npos);
}

TEST_F(OutsideChangeTest, ConflictsAreAskedAndEachChoiceDoesWhatItSays) {
  using Choices = RecordingReporter::Choices;
  struct Case {
    const char* what;
    std::optional<MergeSide> side;  // nullopt: Cancel
    const char* file_has;
    bool dirty_after;
  } cases[] = {
      {"keep mine", MergeSide::Mine, "SUMMARY:Alpha (mine)", false},
      {"keep theirs", MergeSide::Theirs, "SUMMARY:Alpha (theirs)", false},
      {"cancel", std::nullopt, "SUMMARY:Alpha (theirs)", true},
  };
  for (const auto& c : cases) {
    fs::remove_all(calendars);
    fs::create_directory(calendars);
    put("work.ics", kWork);
    settings({});
    reporter = RecordingReporter();
    load();
    edit_summary("a", "Alpha (mine)");
    put("work.ics", replaced(kWork, "SUMMARY:Alpha", "SUMMARY:Alpha (theirs)"));
    if (c.side)
      reporter.on_conflicts = [&](const std::vector<MergeConflict>& conflicts) {
        Choices choices;
        for (const auto& k : conflicts) choices[k.key] = *c.side;
        return std::optional<Choices>(choices);
      };
    save();
    ASSERT_EQ(reporter.conflicts_asked.size(), 1u) << c.what;
    EXPECT_EQ(reporter.conflicts_asked[0].first, "work.ics");
    ASSERT_EQ(reporter.conflicts_asked[0].second.size(), 1u) << c.what;
    EXPECT_EQ(reporter.conflicts_asked[0].second[0].summary, "Alpha (mine)");
    EXPECT_EQ(reporter.conflicts_asked[0].second[0].kind, MergeConflict::Kind::BothChanged);
    EXPECT_NE(file().find(c.file_has), std::string::npos) << c.what << ":\n" << file();
    EXPECT_EQ(*CalendarsDirty.find("work.ics"), c.dirty_after) << c.what;
    EXPECT_NE(file().find("SUMMARY:Beta"), std::string::npos) << c.what;
    // Cancel keeps the edit in memory for a later save.
    EXPECT_EQ(record(Edate(1, 10, 2024), "a")->summary,
              c.side == MergeSide::Theirs ? "Alpha (theirs)" : "Alpha (mine)")
        << c.what;
  }
}

TEST_F(OutsideChangeTest, ACalendarDeletedOnDiskIsWrittenAgainOnlyOnRequest) {
  for (bool answer : {false, true}) {
    fs::remove_all(calendars);
    fs::create_directory(calendars);
    put("work.ics", kWork);
    settings({});
    reporter = RecordingReporter();
    reporter.write_deleted_answer = answer;
    load();
    edit_summary("a", "Alpha (mine)");
    fs::remove(calendars / "work.ics");
    save();
    EXPECT_EQ(reporter.deleted_asked, std::vector<std::string>{"work.ics"});
    EXPECT_EQ(fs::exists(calendars / "work.ics"), answer);
    if (answer) {
      EXPECT_NE(file().find("SUMMARY:Alpha (mine)"), std::string::npos);
    }
    EXPECT_EQ(*CalendarsDirty.find("work.ics"), !answer) << "No keeps the edits for a later save";
  }
}

TEST_F(OutsideChangeTest, UnchangedOrOnlyTouchedFilesAreWrittenWithoutAQuestion) {
  put("work.ics", kWork);
  load();
  edit_summary("a", "Alpha (mine)");
  // Same bytes, a new modification time: no change.
  fs::last_write_time(calendars / "work.ics", fs::last_write_time(calendars / "work.ics") + std::chrono::seconds(5));
  EXPECT_EQ(calendar_change_on_disk("Calendars", "work.ics"), DiskChange::Unchanged);
  ASSERT_TRUE(save());
  EXPECT_TRUE(reporter.conflicts_asked.empty());
  EXPECT_TRUE(reporter.popups.empty());
  EXPECT_NE(file().find("SUMMARY:Alpha (mine)"), std::string::npos);
}

// The disk clock an hour ahead while it lives: every file counts as settled,
// so only the stat (never the two-second rule) tells what changed.
class ClockAnHourAhead {
 public:
  ClockAnHourAhead() {
    DiskEnv ahead;
    ahead.now_ns = [] {
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      return std::chrono::duration_cast<std::chrono::nanoseconds>(now + std::chrono::hours(1)).count();
    };
    previous_ = set_disk_env(std::move(ahead));
  }
  ~ClockAnHourAhead() { set_disk_env(std::move(previous_)); }

 private:
  DiskEnv previous_;
};

// Another program rewrites `path` in place with `text` (of the same size)
// and sets its modification time back to what it was, as `touch -r` does.
void rewrite_with_time_put_back(const fs::path& path, const std::string& text) {
  struct stat before{};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_EQ(fs::file_size(path), text.size());
  // The file system's clock ticks coarsely: let it move on so that the
  // rewrite gets a status change time of its own.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  spit(path, text);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat after{};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(OutsideChangeTest, AChangeWithItsTimePutBackIsMergedNotOverwritten) {
  ClockAnHourAhead settled;
  put("work.ics", kWork);
  load();
  edit_summary("a", "Alpha (mine)");
  const std::string theirs = replaced(kWork, "SUMMARY:Beta", "SUMMARY:Bxta");
  rewrite_with_time_put_back(calendars / "work.ics", theirs);
  EXPECT_EQ(calendar_change_on_disk("Calendars", "work.ics"), DiskChange::Changed);

  ASSERT_TRUE(save());
  const std::string out = file();
  for (const char* kept : {"SUMMARY:Alpha (mine)", "SUMMARY:Bxta"})
    EXPECT_NE(out.find(kept), std::string::npos) << kept << " in\n" << out;
  EXPECT_TRUE(reporter.conflicts_asked.empty());
}

TEST_F(OutsideChangeTest, ALiveReloadSeesAChangeWithItsTimePutBack) {
  ClockAnHourAhead settled;
  put("work.ics", kWork);
  load();
  FolderWatch watch;
  EXPECT_TRUE(watch.check().reloaded.empty()) << "nothing changed yet";
  rewrite_with_time_put_back(calendars / "work.ics", replaced(kWork, "SUMMARY:Beta", "SUMMARY:Bxta"));
  FolderChanges changes;
  traced([&] { changes = watch.check(); });
  EXPECT_EQ(changes.reloaded, std::vector<std::string>{"work.ics"});
  EXPECT_EQ(record(Edate(1, 10, 2024), "b")->summary, "Bxta");
  // Read once: the next look costs a stat again and finds nothing new.
  traced([&] { changes = watch.check(); });
  EXPECT_TRUE(changes.reloaded.empty());
}

// A file only touched keeps being compared by its bytes until its new time
// has settled; then the stat alone tells again and the file is not read.
TEST_F(OutsideChangeTest, ATouchedFileIsReadOnceThenTrustedAgain) {
  ClockAnHourAhead settled;
  put("work.ics", kWork);
  load();
  fs::last_write_time(calendars / "work.ics", fs::last_write_time(calendars / "work.ics") + std::chrono::seconds(5));
  int reads = 0;
  set_file_fault_hook([&](FileOp op, const std::string&) {
    if (op == FileOp::Read) ++reads;
    return 0;
  });
  FolderWatch watch;
  EXPECT_FALSE(watch.check().any());
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(watch.check().any());
  EXPECT_EQ(reads, 1) << "the settled state was recorded";
  set_file_fault_hook({});
}

TEST_F(OutsideChangeTest, AFileThatNoLongerReadsIsNotOverwritten) {
  put("work.ics", kWork);
  load();
  edit_summary("a", "Alpha (mine)");
  const std::string half = std::string(kWork).substr(0, 120);  // another program mid-write
  put("work.ics", half);
  save();
  EXPECT_EQ(file(), half);
  ASSERT_EQ(reporter.popups.size(), 1u);
  EXPECT_NE(reporter.popups[0].message.find("work.ics"), std::string::npos) << reporter.popups[0].message;
  EXPECT_TRUE(*CalendarsDirty.find("work.ics"));
  EXPECT_EQ(record(Edate(1, 10, 2024), "a")->summary, "Alpha (mine)");
}

// The store side of a live reload: one calendar read again into the tables,
// the others untouched, and the new file the base of the next check.
TEST_F(OutsideChangeTest, ReloadReadsOneCalendarAgain) {
  put("work.ics", kWork);
  put("home.ics", replaced(replaced(kWork, "UID:a", "UID:h1"), "UID:b", "UID:h2"));
  load();
  const EventDataPtr home = record(Edate(1, 10, 2024), "h1");
  put("work.ics", replaced(replaced(kWork, "SUMMARY:Beta", "SUMMARY:Beta (theirs)"), "END:VCALENDAR",
                           std::string(kGamma) + "END:VCALENDAR"));
  EXPECT_EQ(calendar_change_on_disk("Calendars", "work.ics"), DiskChange::Changed);
  traced([] { reload_calendar("work.ics"); });
  EXPECT_EQ(record(Edate(1, 10, 2024), "b")->summary, "Beta (theirs)");
  EXPECT_TRUE(record(Edate(1, 11, 2024), "g"));
  EXPECT_EQ(record(Edate(1, 10, 2024), "h1"), home) << "other calendars keep their records";
  EXPECT_FALSE(*CalendarsDirty.find("work.ics"));
  EXPECT_EQ(calendar_change_on_disk("Calendars", "work.ics"), DiskChange::Unchanged);
  // A file that does not read leaves the tables as they were.
  put("work.ics", "BEGIN:VCALENDAR\r\n");
  traced([] { EXPECT_THROW(reload_calendar("work.ics"), StoreError); });
  EXPECT_TRUE(record(Edate(1, 11, 2024), "g"));
}

// What the change check makes of two stats of a file; where they cannot
// tell, the check compares the bytes with those kept.
TEST(DiskChangeCheck, WhatChangedFromTwoReadings) {
  const DiskState loaded{.exists = true, .size = 100, .mtime_ns = 5000, .ctime_ns = 5000, .device = 1, .inode = 7};
  auto with = [&](auto change) {
    DiskState s = loaded;
    change(s);
    return s;
  };
  const DiskState racy = with([](DiskState& s) { s.racy = true; });
  struct Case {
    const char* what;
    DiskState before, now;
    DiskChange change;
  } cases[] = {
      {"same stat", loaded, loaded, DiskChange::Unchanged},
      {"same stat, read too soon after a write", racy, loaded, DiskChange::ReadBytes},
      {"new time", loaded, with([](DiskState& s) { s.mtime_ns = s.ctime_ns = 6000; }), DiskChange::ReadBytes},
      {"time put back after a change", loaded, with([](DiskState& s) { s.ctime_ns = 6000; }), DiskChange::ReadBytes},
      {"another file renamed into place", loaded, with([](DiskState& s) { s.inode = 8; }), DiskChange::ReadBytes},
      {"another file system", loaded, with([](DiskState& s) { s.device = 2; }), DiskChange::ReadBytes},
      {"other size", loaded, with([](DiskState& s) { s.size = 101; }), DiskChange::Changed},
      {"gone", loaded, {}, DiskChange::Deleted},
      {"never there, still not", {}, {}, DiskChange::Unchanged},
      {"there now", {}, loaded, DiskChange::Changed},
  };
  for (const auto& c : cases) EXPECT_EQ(what_changed(c.before, c.now), c.change) << c.what;
}

}  // namespace
