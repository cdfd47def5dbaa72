/*
 * Drives a calendar save end to end on real files and checks what is left on disk, in the popups,
 * in the trace lines and in the dirty flags. The usual path is to copy a fixture into the
 * calendars folder, parse it into the shared tables, flag or edit a calendar, then save. A save
 * has two passes, backup_ics_files and then generate_ics_files, and a failed backup pass stops the
 * second from running. Tests call the passes directly when they need the trace lines or one pass
 * alone. Disk errors come from a fault hook, a real file size limit or a removed folder. The last
 * test checks the pruning arithmetic with no files at all.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>
#include <set>

#include "ical/write.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/save.h"
#include "store/tables.h"
#include "store_fixture.h"

using namespace mobrin;
using namespace storetest;

namespace {

// A missing folder gives an empty set, so "no backups" needs no folder. Subfolders are listed too,
// which is why tests that list the calendars folder itself expect "Backups" among the names.
std::set<std::string> backups_in(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Backups live inside the calendars folder, so removing that folder also clears the backups of an
// earlier round.
class SaveTest : public StoreTest {
 protected:
  fs::path backups() const { return calendars / "Backups"; }
  void load() { traced([] { parse_ics_files(); }); }
  void mark(const std::string& name) { CalendarsDirty.set(name, true); }
  // Dereferences the result of find, so the name must already have an entry in CalendarsDirty.
  bool dirty(const std::string& name) { return *CalendarsDirty.find(name); }
  // Old backups of `calendar`, one per day of January 2020.
  std::vector<std::string> old_backups(const std::string& calendar, int count) {
    fs::create_directories(backups());
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
      char name[64];
      // The counter becomes the day: 3 with b.ics gives "date200103-time120000--b.ics". The zero
      // padding makes name order equal date order, so index 0 of the result is the oldest.
      std::snprintf(name, sizeof name, "date2001%02d-time120000--", i);
      names.push_back(name + calendar);
      spit(backups() / names.back(), "old " + std::to_string(i));
    }
    return names;
  }
};

TEST_F(SaveTest, PrunesEachCalendarToMaxbackups) {
  // A positive limit counts the backup about to be made, so limit 5 with 7 old ones keeps the
  // newest 4 and prunes 3. Zero and below count from the oldest end: 0 drops the one oldest, -1
  // the two oldest, and -2 would drop three, so both of the existing two go.
  struct Case {
    long long maxbackups;
    int existing;
    std::vector<int> kept;  // which old backups (1 = oldest) remain
  } cases[] = {
      {5, 7, {4, 5, 6, 7}}, {5, 2, {1, 2}}, {1, 3, {}},   {0, 3, {2, 3}},
      {0, 0, {}},           {-1, 4, {3, 4}}, {-2, 2, {}}, {2, 1, {1}},
  };
  for (const auto& c : cases) {
    fs::remove_all(backups());
    fs::remove_all(calendars);
    fs::create_directory(calendars);
    put_fixture("basic.ics", "b.ics");
    settings({{"maxbackups", Value(static_cast<std::int64_t>(c.maxbackups))}});
    load();
    auto old = old_backups("b.ics", c.existing);
    mark("b.ics");
    // A failing ASSERT inside the lambda returns from the lambda alone; the checks below it still
    // run.
    std::vector<std::string> lines = traced([] { ASSERT_TRUE(backup_ics_files()); });

    std::set<std::string> expected;
    for (int k : c.kept) expected.insert(old[k - 1]);
    // The stamp can be written out because the tests run at a fixed time, 5 March 2024 at
    // 14:07:09.
    expected.insert("date240305-time140709--b.ics");
    EXPECT_EQ(backups_in(backups()), expected) << "maxbackups " << c.maxbackups << " existing " << c.existing;
    const std::size_t pruned = c.existing - c.kept.size();
    // Pruned newest-first, each traced before its removal.
    std::vector<std::string> expected_lines = {"Backing up Calendars"};
    // Sorted in reverse for newest-first order, then the kept names are skipped below. For limit 5
    // with 7 old backups the expected pruning lines are days 3, 2, 1.
    std::vector<std::string> gone(old.begin(), old.end());
    std::sort(gone.rbegin(), gone.rend());
    for (const auto& name : gone)
      if (!expected.count(name)) expected_lines.push_back("pruning Calendars/Backups/" + name);
    expected_lines.push_back("saving Calendars/b.ics ");  // the blank before "\n\tto"
    expected_lines.push_back("\tto Calendars/Backups/date240305-time140709--b.ics");
    EXPECT_EQ(lines, expected_lines) << "maxbackups " << c.maxbackups;
    // Checks the case table against itself: the pruned names plus the heading, the "saving" line
    // and the "to" line. Limit 5 with 7 old ones gives 3 + 3 = 6.
    EXPECT_EQ(expected_lines.size(), pruned + 3);
  }
  EXPECT_TRUE(reporter.popups.empty());
}

TEST_F(SaveTest, BackupIsAFaithfulCopyWithModeAndTimes) {
  fs::path src = put_fixture("basic.ics", "b.ics");
  ::chmod(src.c_str(), 0640);
  load();  // reading moves the access time, so the times are set after it
  // The first entry is the access time and the second the modification time. They differ so that a
  // copy that swapped them would fail.
  const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, src.c_str(), times, 0), 0);
  mark("b.ics");
  ASSERT_TRUE(save());
  fs::path copy = backups() / "date240305-time140709--b.ics";
  struct stat st;
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and keeps the permission bits with setuid,
  // setgid and sticky.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
  EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
  // Compared with the fixture, since the save has already rewritten the source file by now.
  EXPECT_EQ(slurp(copy), slurp(fixture_path("basic.ics")));
  // The rewritten calendar keeps its permission bits.
  ASSERT_EQ(::stat(src.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The backup holds the link target's old content, the new content goes to
// the target, and the calendar stays a link.
TEST_F(SaveTest, LinkedCalendarIsBackedUpAndWrittenThroughItsLink) {
  fs::create_directories(root / "sync");
  spit(root / "sync" / "good.ics", slurp(fixture_path("basic.ics")));
  // A relative link target is resolved from the folder holding the link, so this leads from the
  // calendars folder to the sibling "sync".
  fs::create_symlink("../sync/good.ics", calendars / "good.ics");
  load();
  CalendarsTable.at("good.ics")->add_child(
      new_vevent("added-uid", "Added", std::nullopt, "", ""));
  mark("good.ics");
  ASSERT_TRUE(save());
  EXPECT_TRUE(reporter.popups.empty());
  EXPECT_TRUE(fs::is_symlink(calendars / "good.ics"));
  // Equality with the table shows the file is current; the UID check after it shows that the added
  // event really is in that content.
  EXPECT_EQ(slurp(root / "sync" / "good.ics"), ical::serialize(*CalendarsTable.at("good.ics")));
  EXPECT_NE(slurp(root / "sync" / "good.ics").find("UID:added-uid"), std::string::npos);
  const fs::path backup = backups() / "date240305-time140709--good.ics";
  EXPECT_FALSE(fs::is_symlink(backup));
  EXPECT_EQ(slurp(backup), slurp(fixture_path("basic.ics")));
  // Neither a temporary file nor a backup may be left beside the link's target.
  EXPECT_EQ(backups_in(root / "sync"), std::set<std::string>{"good.ics"});
}

// The name "x--b.ics" is chosen because its backups also end in "--b.ics". A test of the ending
// alone would prune them with those of b.ics, so the stamp has to stand directly before the "--"
// and the calendar's name.
TEST_F(SaveTest, OnlyThisCalendarsBackupsArePruned) {
  put_fixture("basic.ics", "b.ics");
  put_fixture("recurring.ics", "x--b.ics");
  // With limit 1 the new backup fills the whole allowance, so both old backups of b.ics must go.
  settings({{"maxbackups", Value(1)}});
  load();
  auto mine = old_backups("b.ics", 2);
  auto theirs = old_backups("x--b.ics", 2);
  spit(backups() / "date2001-time1200--b.ics", "not six digits");
  spit(backups() / "notes--b.ics", "no stamp");
  mark("b.ics");
  ASSERT_TRUE(save());
  auto left = backups_in(backups());
  for (const auto& n : theirs) EXPECT_TRUE(left.count(n)) << n;
  for (const auto& n : mine) EXPECT_FALSE(left.count(n)) << n;
  EXPECT_TRUE(left.count("date2001-time1200--b.ics"));
  EXPECT_TRUE(left.count("notes--b.ics"));
  EXPECT_TRUE(left.count("date240305-time140709--b.ics"));
  // x--b.ics was not flagged, so it gets no new backup either.
  EXPECT_FALSE(left.count("date240305-time140709--x--b.ics"));
  EXPECT_TRUE(is_backup_of("date991231-time235959--b.ics", "b.ics"));
  EXPECT_FALSE(is_backup_of("date991231-time235959--x--b.ics", "b.ics"));
  // A letter in place of one of the six date digits is enough to refuse the name.
  EXPECT_FALSE(is_backup_of("date99123a-time235959--b.ics", "b.ics"));
}

TEST_F(SaveTest, UnchangedCalendarsAreNeitherCopiedNorWritten) {
  fs::path a = put_fixture("basic.ics", "a.ics");
  fs::path b = put_fixture("recurring.ics", "b.ics");
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  // An old modification time shows up a rewrite even if the bytes written were the same as before.
  ASSERT_EQ(::utimensat(AT_FDCWD, b.c_str(), times, 0), 0);
  load();
  mark("a.ics");
  // Calls the two passes directly to collect their trace lines. If the backup fails, the ASSERT
  // leaves the lambda before anything is written.
  auto lines = traced([] {
    ASSERT_TRUE(backup_ics_files());
    generate_ics_files();
  });
  EXPECT_EQ(backups_in(backups()), std::set<std::string>{"date240305-time140709--a.ics"});
  EXPECT_EQ(slurp(b), slurp(fixture_path("recurring.ics")));
  struct stat st;
  ::stat(b.c_str(), &st);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Generating Calendars"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "writing Calendars/a.ics ..."), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "writing Calendars/b.ics ..."), 0);
  EXPECT_FALSE(dirty("a.ics"));
  EXPECT_FALSE(dirty("b.ics"));
}

TEST_F(SaveTest, SavedBytesAreExactlyTheSerializersOutput) {
  put_fixture("basic.ics", "a.ics");
  put_fixture("crlf_folded.ics", "c.ics");
  load();
  EventDataPtr rec = *EventsTable.at(Edate(1, 10, 2024)).find("basic-1");
  // The text is 129 bytes in UTF-8, with three bytes for each check mark, so with "SUMMARY:" the
  // line has 137 bytes and must be folded more than once at iCalendar's 75 octets.
  rec->summary = "A summary long enough to need folding: " + std::string(80, 'z') + " \u2713\u2713\u2713";
  // a.ics is not marked by hand as c.ics is. The update itself has to flag it, or the save would
  // leave the old summary in the file.
  update_event_summary(rec, rec->summary);
  mark("c.ics");
  // Serialized before the save, so a save that altered the components in memory would also fail
  // the comparison.
  const std::string expected_a = ical::serialize(*CalendarsTable.at("a.ics"));
  const std::string expected_c = ical::serialize(*CalendarsTable.at("c.ics"));
  ASSERT_TRUE(save());
  EXPECT_EQ(slurp(calendars / "a.ics"), expected_a);
  EXPECT_EQ(slurp(calendars / "c.ics"), expected_c);
  EXPECT_EQ(backups_in(calendars), (std::set<std::string>{"a.ics", "c.ics", "Backups"}))
      << "no temporary file is left behind";
}

TEST_F(SaveTest, EmptiedCalendarGetsTheGeneratedSoleEvent) {
  put_fixture("recurring.ics", "r.ics");
  load();
  // The series is filed under two dates, and both records must go before the calendar is empty. No
  // mark call follows, so the deletions have to flag the calendar themselves.
  for (const Edate& d : {Edate(1, 5, 2024), Edate(1, 20, 2024)})
    delete_event_data(d, *EventsTable.at(d).find("weekly"));
  ASSERT_TRUE(save());
  EXPECT_TRUE(EventsTable.empty()) << "the sole event is not added to the table";
  // The generated event is in the component tree although the events table stays empty. It reaches
  // the table when the file is loaded again below.
  auto vevents = CalendarsTable.at("r.ics")->children("VEVENT");
  ASSERT_EQ(vevents.size(), 1u);

  settings({});
  load();
  ASSERT_EQ(EventsTable.size(), 1u);
  const auto& [date, day] = *EventsTable.begin();
  EXPECT_EQ(date, Edate(3, 5, 2024));
  const EventData& sole = *day.begin()->second;
  EXPECT_EQ(sole.summary, "Mobrin-generated event");
  EXPECT_EQ(sole.category, "_dark red");
  EXPECT_EQ(sole.description,
            "Required sole event generated.\nTo completely remove this calendar from the GUI,\n"
            "delete its ics file from your Calendars folder.");
  const std::string prefix = "Mobrin-date240305-time140709-pid" + std::to_string(::getpid()) + "-";
  EXPECT_TRUE(sole.uid.starts_with(prefix) && sole.uid.ends_with("-r.ics")) << sole.uid;
  // The 6 is the length of "-r.ics".
  EXPECT_EQ(sole.uid.size(), prefix.size() + 16 + 6) << "16 random hex digits, then \"-r.ics\"";
  EXPECT_EQ(sole.orderby, Edate(3, 5, 2024));
}

TEST_F(SaveTest, FailedCopyOfTheSecondCalendarCancelsTheWholeSave) {
  for (const char* name : {"a.ics", "b.ics", "c.ics"}) put_fixture("basic.ics", name);
  load();
  std::vector<std::string> order;
  // The order is read from the table because the backup pass follows it; "second" then means
  // second in that order, whatever it is.
  for (const auto& [name, cal] : CalendarsTable) {
    order.push_back(name);
    mark(name);
  }
  // The hook entry holds the operation, which matching call fails, the errno and a part of the
  // path. The leading "--" occurs in the backup's name and not in the calendar's own path, so the
  // copy fails rather than a later write.
  set_file_fault_hook(make_fault_hook({{FileOp::Create, 1, ENOSPC, "--" + order[1]}}));
  std::vector<std::string> before;
  for (const auto& n : order) before.push_back(slurp(calendars / n));
  EXPECT_FALSE(save());

  // The copy finished before the failure stays, and the third calendar is not reached.
  EXPECT_EQ(backups_in(backups()), std::set<std::string>{"date240305-time140709--" + order[0]});
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(slurp(calendars / order[i]), before[i]) << "nothing written";
    EXPECT_TRUE(dirty(order[i]));
  }
  ASSERT_EQ(reporter.popups.size(), 1u);
  const Popup& p = reporter.popups[0];
  EXPECT_TRUE(p.is_error);
  EXPECT_EQ(p.title, "Mobrin: Backup Error");
  EXPECT_TRUE(p.message.starts_with(
      "Error while backing up file \"" + order[1] +
      "\".\n\nSave cancelled, prior backups retained.\nSee \"Handling Backup/Save Errors\" in \"?\" help for more details.\n\n"))
      << p.message;
  auto lines = split_lines(p.message);
  ASSERT_GE(lines.size(), 4u);
  // The popup ends with a blank line, the error kind and the system's message, so the tests index
  // from the back.
  EXPECT_EQ(lines[lines.size() - 2], "OSError");
  EXPECT_NE(lines.back().find("No space left on device"), std::string::npos) << lines.back();
  EXPECT_NE(lines.back().find("Backups/date240305-time140709--" + order[1]), std::string::npos);
  EXPECT_EQ(lines[lines.size() - 3], "") << "a blank line before kind and message";
}

TEST_F(SaveTest, BackupsFolderThatCannotBeMadeCancelsTheSave) {
  put_fixture("basic.ics", "a.ics");
  load();
  mark("a.ics");
  // With no path given, the first folder creation fails, which here is that of Backups.
  set_file_fault_hook(make_fault_hook({{FileOp::MakeFolder, 1, EROFS}}));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(save());
  std::string err = testing::internal::GetCapturedStderr();
  // The popup for this failure carries a fixed text, so the error kind is looked for on stderr.
  EXPECT_NE(err.find("OSError"), std::string::npos) << err;
  ASSERT_EQ(reporter.popups.size(), 1u);
  EXPECT_EQ(reporter.popups[0].title, "Mobrin: Backup Error");
  EXPECT_EQ(reporter.popups[0].message, "Error creating Backup subfolder: save cancelled.");
  EXPECT_TRUE(dirty("a.ics"));
  EXPECT_FALSE(fs::exists(backups()));
}

TEST_F(SaveTest, PruningFailureWarnsAndTheSaveGoesOn) {
  put_fixture("basic.ics", "a.ics");
  settings({{"maxbackups", Value(1)}});
  load();
  auto old = old_backups("a.ics", 3);
  mark("a.ics");
  // Limit 1 makes all three old backups due for removal. Failing the second and not the last shows
  // that pruning carries on: old[0] is still removed afterwards.
  set_file_fault_hook(make_fault_hook({{FileOp::Remove, 2, EACCES}}));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(save());
  testing::internal::GetCapturedStderr();
  // Newest-first removal: the second removal is old[1].
  EXPECT_EQ(backups_in(backups()), (std::set<std::string>{old[1], "date240305-time140709--a.ics"}));
  ASSERT_EQ(reporter.popups.size(), 1u);
  EXPECT_FALSE(reporter.popups[0].is_error);
  EXPECT_EQ(reporter.popups[0].title, "Mobrin: Pruning Error");
  EXPECT_EQ(reporter.popups[0].message,
            "Error while pruning file:\n\"Calendars/Backups/" + old[1] +
                "\"\n\nFile skipped, but backup/save continued.\n\nIf not deleted on next backup/save, check this "
                "file's permissions.");
  EXPECT_FALSE(dirty("a.ics"));
}

TEST_F(SaveTest, EveryFailingStepOfAWriteLeavesTheCalendarAsItWas) {
  // The kind shown depends on the errno: EACCES and EPERM give PermissionError, while ENOSPC, EIO
  // and EXDEV give the general OSError.
  struct Case {
    FileOp op;
    int err;
    const char* kind;
  } cases[] = {
      {FileOp::Create, EACCES, "PermissionError"}, {FileOp::Write, ENOSPC, "OSError"},
      {FileOp::Fsync, EIO, "OSError"},             {FileOp::SetAttributes, EPERM, "PermissionError"},
      {FileOp::Rename, EXDEV, "OSError"},
  };
  for (const auto& c : cases) {
    fs::remove_all(calendars);
    fs::create_directory(calendars);
    fs::path a = put_fixture("basic.ics", "a.ics");
    fs::path b = put_fixture("recurring.ics", "b.ics");
    settings({});
    load();
    mark("a.ics");
    mark("b.ics");
    reporter.popups.clear();
    // The path is that of the temporary file beside a.ics, so the backup copies and the writing of
    // b.ics do not meet the fault.
    set_file_fault_hook(make_fault_hook({{c.op, 1, c.err, "Calendars/.a.ics.tmp"}}));
    testing::internal::CaptureStderr();
    const bool saved = save();
    testing::internal::GetCapturedStderr();
    // Cleared before the checks and the next round's setup, so that their file operations run
    // without the fault.
    set_file_fault_hook({});
    const char* step = file_op_name(c.op);
    // save() returns true although a.ics was not written: its result covers the backup pass, and a
    // failed write is told by the popup and the flag that stays set.
    ASSERT_TRUE(saved) << step << ": " << (reporter.popups.empty() ? "" : reporter.popups[0].message);
    EXPECT_EQ(slurp(a), slurp(fixture_path("basic.ics"))) << step;
    EXPECT_TRUE(dirty("a.ics")) << step;
    EXPECT_FALSE(dirty("b.ics")) << step << ": the next calendar is still written";
    EXPECT_EQ(slurp(b), ical::serialize(*CalendarsTable.at("b.ics"))) << step;
    // The temporary file must be gone after a failure at any of these steps.
    EXPECT_EQ(backups_in(calendars), (std::set<std::string>{"a.ics", "b.ics", "Backups"})) << step;
    ASSERT_EQ(reporter.popups.size(), 1u) << step;
    EXPECT_EQ(reporter.popups[0].title, "Mobrin: Generate Error");
    EXPECT_TRUE(reporter.popups[0].message.starts_with(
        "Error while generating file \"a.ics\".\n\nPrior version retained in Backups.\nSee \"Handling Backup/Save "
        "Errors\" in \"?\" help for more details.\n\n"));
    auto lines = split_lines(reporter.popups[0].message);
    EXPECT_EQ(lines[lines.size() - 2], c.kind) << step;
    // The message names the calendar and not the temporary file; "Calendars/.a.ics.tmp" would not
    // contain this text.
    EXPECT_NE(lines.back().find("Calendars/a.ics"), std::string::npos) << lines.back();
  }
}

TEST_F(SaveTest, FileSizeLimitFailsTheWriteAndKeepsTheCalendar) {
  fs::path a = put_fixture("basic.ics", "a.ics");
  load();
  EventDataPtr rec = *EventsTable.at(Edate(1, 10, 2024)).find("basic-1");
  rec->summary = std::string(64 * 1024, 'y');
  update_event_summary(rec, rec->summary);
  // This save clears the flag and leaves a known 64 KiB summary on disk. The second, 128 KiB
  // summary then flags the calendar again for the child.
  ASSERT_TRUE(save()) << "backup first, with no limit";
  const std::string saved = slurp(a);
  rec->summary = std::string(128 * 1024, 'w');
  update_event_summary(rec, rec->summary);
  // A child process with a file size limit below the calendar's size.
  auto child = [this] {
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return an
    // error that the code can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // The hard limit is lowered as well, and an ordinary process cannot raise it again, so this
    // has to happen in a child.
    limit.rlim_cur = limit.rlim_max = 32 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    // Runs the write pass alone, because a backup copy of the calendar, already above 32 KiB,
    // would hit the limit first.
    generate_ics_files();
    const bool failed_and_flagged = reporter.popups.size() == 1 && *CalendarsDirty.find("a.ics");
    // Ends the child at once, with no destructors or exit handlers, so the fixture is not torn
    // down under the parent. The exit code carries the verdict, as the child's popups and flags
    // are not visible to the parent.
    std::_Exit(failed_and_flagged ? 0 : 1);
  };
  EXPECT_EXIT(child(),
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(slurp(a), saved) << "the calendar keeps its last saved content";
  EXPECT_EQ(backups_in(calendars), (std::set<std::string>{"a.ics", "Backups"}));
}

TEST_F(SaveTest, VanishedCalendarsFolderIsReportedAndNothingIsClaimedSaved) {
  put_fixture("basic.ics", "a.ics");
  put_fixture("recurring.ics", "b.ics");
  load();
  mark("a.ics");
  mark("b.ics");
  fs::remove_all(calendars);
  testing::internal::CaptureStderr();
  // The Backups folder cannot be made without its parent, so the save stops in its first pass.
  EXPECT_FALSE(save());
  ASSERT_EQ(reporter.popups.size(), 1u);
  EXPECT_EQ(reporter.popups[0].message, "Error creating Backup subfolder: save cancelled.");

  reporter.popups.clear();
  // Called directly because save() would not get this far. Each calendar must fail on its own and
  // stay flagged.
  traced([] { generate_ics_files(); });
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(reporter.popups.size(), 2u) << "one popup per calendar";
  for (const auto& p : reporter.popups) {
    EXPECT_EQ(p.title, "Mobrin: Generate Error");
    EXPECT_EQ(split_lines(p.message)[split_lines(p.message).size() - 2], "FileNotFoundError");
  }
  EXPECT_TRUE(dirty("a.ics"));
  EXPECT_TRUE(dirty("b.ics"));
  // Neither pass may bring the removed folder back.
  EXPECT_FALSE(fs::exists(calendars));
}

TEST_F(SaveTest, MaxbackupsThatIsNoWholeNumberCancelsTheSave) {
  put_fixture("basic.ics", "a.ics");
  settings({{"maxbackups", Value("five")}});
  load();
  mark("a.ics");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(save());
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(reporter.popups.size(), 1u);
  // The rejected value is quoted in the last line of the popup.
  EXPECT_EQ(split_lines(reporter.popups[0].message).back(),
            "the maxbackups setting is not a whole number: 'five'");
  EXPECT_EQ(slurp(calendars / "a.ics"), slurp(fixture_path("basic.ics")));
}

TEST(PruneRule, PositionsFromMaxbackupsMinusOneWithNegativeStartsFromTheEnd) {
  // Positions count from the newest backup, 0, and removal starts at maxbackups - 1. With 7
  // backups and limit 5 it starts at 4 and takes 4, 5, 6. A negative start counts from the end: 4
  // backups and -1 give -2, which is position 2, so 2 and 3 go. A start before the first position
  // takes everything, and one at or past the count takes nothing.
  struct Case {
    std::size_t count;
    long long maxbackups;
    std::vector<std::size_t> removed;
  } cases[] = {
      {7, 5, {4, 5, 6}}, {2, 5, {}},     {3, 1, {0, 1, 2}}, {3, 0, {2}},   {0, 0, {}},
      {4, -1, {2, 3}},   {2, -5, {0, 1}}, {1, 0, {0}},      {5, 6, {}},    {5, 5, {4}},
      // The ends of the whole numbers: maxbackups - 1 or 1 - maxbackups would overflow.
      {3, std::numeric_limits<long long>::min(), {0, 1, 2}},
      {3, std::numeric_limits<long long>::min() + 1, {0, 1, 2}},
      {3, std::numeric_limits<long long>::max(), {}},
      {4, -2, {1, 2, 3}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(backups_to_prune(c.count, c.maxbackups), c.removed) << c.count << " backups, maxbackups " << c.maxbackups;
}

}  // namespace
