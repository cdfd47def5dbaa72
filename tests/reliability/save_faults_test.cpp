// Real faults during a save: folders the program may not write (as the
// unprivileged user "nobody" when the tests run as root, so permissions
// really apply), a file size limit standing in for a full disk, and the
// calendars folder removed while the program runs. Each must give the exact
// popups, keep the flags right, damage no calendar file, and leave a store
// whose next save succeeds once the fault is gone.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "ical/write.h"
#include "rel_support.h"
#include "store/edit.h"
#include "store/identifiers.h"
#include "store/load.h"
#include "store/save.h"
#include "store/tables.h"

using namespace mobrin;
using namespace rel;

namespace {

constexpr std::time_t kSaveTime = 1709647629;  // backups named date240305-time140709--...
// Spells kSaveTime in UTC, so the two have to change together.
const std::string kStamp = "date240305-time140709--";

const std::string kHelp = "See \"Handling Backup/Save Errors\" in \"?\" help for more details.";

// Text after the last newline forms the final element, even when empty, so the result has at least
// one line: "a\n\nb" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  lines.push_back(text.substr(start));
  return lines;
}

// Checks one failure popup: exact title, exact head, then a blank line, the
// error's kind and a message naming `path_part`.
void expect_failure_popup(const Popup& p, const std::string& title, const std::string& head,
                          const std::string& kind, const std::string& path_part) {
  EXPECT_TRUE(p.is_error) << p.title;
  EXPECT_EQ(p.title, title);
  EXPECT_TRUE(p.message.starts_with(head + "\n\n")) << p.message;
  // Counted from the end because the head has a blank line of its own: backup_failure has four
  // lines, so with a one-line error the message has seven and the checks fall on indexes 4, 5 and
  // 6. The size check comes first since size() - 3 is unsigned and would wrap.
  const auto lines = lines_of(p.message);
  ASSERT_GE(lines.size(), 3u) << p.message;
  EXPECT_EQ(lines[lines.size() - 3], "") << p.message;
  EXPECT_EQ(lines[lines.size() - 2], kind) << p.message;
  EXPECT_NE(lines.back().find(path_part), std::string::npos) << p.message;
}

std::string backup_failure(const std::string& name) {
  return "Error while backing up file \"" + name + "\".\n\nSave cancelled, prior backups retained.\n" + kHelp;
}
std::string generate_failure(const std::string& name) {
  return "Error while generating file \"" + name + "\".\n\nPrior version retained in Backups.\n" + kHelp;
}

// The parent writes the files and the child alone loads and alters the store. User, working
// directory, limits and fixture members changed in the child never reach the parent, which keeps
// the rights it needs to remove scratch_.
class SaveFaultTest : public ::testing::Test {
 protected:
  fs::path root() const { return scratch_.path(); }
  fs::path calendars() const { return root() / "Calendars"; }
  fs::path backups() const { return calendars() / "Backups"; }

  void SetUp() override {
    fs::create_directories(calendars());
    // The constructor with a count keeps the first character only, so the tags are "a" and "b" and
    // the uids of the two files differ.
    for (const char* name : {"a.ics", "b.ics"}) spit(calendars() / name, calendar_text(std::string(name, 1), 4));
    originals_ = {slurp(calendars() / "a.ics"), slurp(calendars() / "b.ics")};
  }

  // In the child: optionally become "nobody", then load and change both
  // calendars. The scratch folder is handed to nobody first.
  void start_child(bool as_nobody) {
    // Files are handed over while still root, and the root folder separately because the iterator
    // does not yield it. Groups are dropped before setuid, after which the process could no longer
    // change them.
    if (as_nobody && ::geteuid() == 0) {
      for (const auto& e : fs::recursive_directory_iterator(root())) ASSERT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(::chown(root().c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(::setgroups(0, nullptr), 0);
      ASSERT_EQ(::setgid(kNobody), 0);
      ASSERT_EQ(::setuid(kNobody), 0);
    }
    // The settings use a relative icspath, so popups name paths such as Calendars/a.ics. Parsing
    // comes after use_store_settings, which empties the tables.
    ASSERT_EQ(::chdir(root().c_str()), 0);
    set_clock_source([] { return kSaveTime; });
    set_save_reporter(&popups_);
    use_store_settings("Calendars", 5);
    parse_ics_files();
    for (const auto& [date, day] : EventsTable)
      for (const auto& [uid, r] : day) {
        // An edit to every loaded event makes both calendars dirty and their serialized text
        // different from originals_, so old and new content cannot be confused.
        r->summary += " (changed)";
        update_event_summary(r, r->summary);
      }
  }

  // Returns the outcome of the backup stage alone. A calendar that could not be written shows up
  // in popups_ and its dirty flag, not here. Clearing first makes each popup count belong to one
  // save.
  bool save() {
    popups_.popups.clear();
    const bool ok = backup_ics_files();
    if (ok) generate_ics_files();
    return ok;
  }
  bool dirty(const char* name) { return *CalendarsDirty.find(name); }

  void expect_untouched() {
    EXPECT_EQ(slurp(calendars() / "a.ics"), originals_[0]);
    EXPECT_EQ(slurp(calendars() / "b.ics"), originals_[1]);
    for (const auto& name : names_in(calendars()))
      EXPECT_TRUE(name == "a.ics" || name == "b.ics" || name == "Backups") << "left behind: " << name;
  }

  // The fault is gone: the next save writes both calendars and backs up
  // their old content.
  void expect_next_save_succeeds() {
    EXPECT_TRUE(save());
    // The streamed text is evaluated only when the check fails, so front() is reached only with a
    // popup present.
    EXPECT_TRUE(popups_.popups.empty()) << popups_.popups.front().title << "\n" << popups_.popups.front().message;
    EXPECT_FALSE(dirty("a.ics"));
    EXPECT_FALSE(dirty("b.ics"));
    EXPECT_EQ(slurp(calendars() / "a.ics"), ical::serialize(*CalendarsTable.at("a.ics")));
    EXPECT_EQ(slurp(calendars() / "b.ics"), ical::serialize(*CalendarsTable.at("b.ics")));
    // originals_ must hold what was on disk just before this save. The fixed clock gives repeated
    // saves the same backup names, so callers clear Backups first if an earlier save filled it.
    EXPECT_EQ(slurp(backups() / (kStamp + "a.ics")), originals_[0]);
    EXPECT_EQ(slurp(backups() / (kStamp + "b.ics")), originals_[1]);
  }

  // Runs `body` in a child and fails here when it failed there.
  void in_child(const std::function<void()>& body) {
    ChildEnd end = run_in_child(body);
    EXPECT_EQ(end.exit_code, 0) << "signal " << end.signal;
  }

  Scratch scratch_;
  // Index 0 is a.ics and index 1 is b.ics.
  std::vector<std::string> originals_;
  PopupLog popups_;
};

TEST_F(SaveFaultTest, ReadOnlyCalendarsFolderFailsEachWriteAndKeepsTheFiles) {
  fs::create_directory(backups());
  in_child([&] {
    start_child(true);
    // An ASSERT that fails in start_child returns from that method only, so the body has to stop
    // itself.
    ASSERT_FALSE(HasFatalFailure());
    // Mode 0555 bars new entries in the folder but leaves the mode of the calendars and of Backups
    // alone. Backups can thus be written, while saving a calendar fails although the file itself
    // is writable.
    ASSERT_EQ(::chmod(calendars().c_str(), 0555), 0);
    EXPECT_TRUE(save()) << "the backups folder is still writable";
    ASSERT_EQ(popups_.popups.size(), 2u) << "one popup per calendar";
    // Popups are expected in table order, which is why the names come from CalendarsTable rather
    // than from a fixed list.
    std::size_t i = 0;
    for (const auto& [name, calendar] : CalendarsTable)
      expect_failure_popup(popups_.popups[i++], "Mobrin: Generate Error", generate_failure(name), "PermissionError",
                           "Calendars/" + name);
    EXPECT_TRUE(dirty("a.ics"));
    EXPECT_TRUE(dirty("b.ics"));
    expect_untouched();

    ASSERT_EQ(::chmod(calendars().c_str(), 0755), 0);
    fs::remove_all(backups());
    fs::create_directory(backups());
    expect_next_save_succeeds();
  });
}

TEST_F(SaveFaultTest, ReadOnlyCalendarsFolderWithoutBackupsCancelsTheSave) {
  in_child([&] {
    start_child(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(::chmod(calendars().c_str(), 0555), 0);
    EXPECT_FALSE(save());
    ASSERT_EQ(popups_.popups.size(), 1u);
    EXPECT_TRUE(popups_.popups[0].is_error);
    EXPECT_EQ(popups_.popups[0].title, "Mobrin: Backup Error");
    EXPECT_EQ(popups_.popups[0].message, "Error creating Backup subfolder: save cancelled.");
    EXPECT_TRUE(dirty("a.ics"));
    EXPECT_TRUE(dirty("b.ics"));
    EXPECT_FALSE(fs::exists(backups()));
    expect_untouched();

    ASSERT_EQ(::chmod(calendars().c_str(), 0755), 0);
    expect_next_save_succeeds();
  });
}

TEST_F(SaveFaultTest, ReadOnlyBackupsFolderCancelsTheSaveBeforeAnyWrite) {
  fs::create_directory(backups());
  const std::string old = "date010101-time120000--a.ics";
  spit(backups() / old, "an old backup");
  in_child([&] {
    start_child(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(::chmod(backups().c_str(), 0555), 0);
    EXPECT_FALSE(save());
    ASSERT_EQ(popups_.popups.size(), 1u);
    // The first calendar in the table is the first to be backed up, and its failure ends the
    // stage, hence one popup for two dirty calendars.
    const std::string first = CalendarsTable.begin()->first;
    expect_failure_popup(popups_.popups[0], "Mobrin: Backup Error", backup_failure(first), "PermissionError",
                         "Backups/" + kStamp + first);
    EXPECT_TRUE(dirty("a.ics"));
    EXPECT_TRUE(dirty("b.ics"));
    expect_untouched();
    EXPECT_EQ(names_in(backups()), std::vector<std::string>{old}) << "prior backups retained";
    EXPECT_EQ(slurp(backups() / old), "an old backup");

    ASSERT_EQ(::chmod(backups().c_str(), 0755), 0);
    expect_next_save_succeeds();
  });
}

// A read-only calendar in a writable folder was replaced by the rename of
// the new file. Writing into it fails, so its save fails with the write
// failure popup and the file stays as it was; the other calendar is saved.
TEST_F(SaveFaultTest, ReadOnlyCalendarIsNotReplaced) {
  in_child([&] {
    start_child(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(::chmod((calendars() / "a.ics").c_str(), 0444), 0);
    EXPECT_TRUE(save());
    ASSERT_EQ(popups_.popups.size(), 1u);
    expect_failure_popup(popups_.popups[0], "Mobrin: Generate Error", generate_failure("a.ics"),
                         "PermissionError", "Calendars/a.ics");
    EXPECT_TRUE(dirty("a.ics"));
    EXPECT_FALSE(dirty("b.ics"));
    EXPECT_EQ(slurp(calendars() / "a.ics"), originals_[0]);
    struct stat st;
    ASSERT_EQ(::stat((calendars() / "a.ics").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission bits, so a changed mode would
    // show.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(slurp(calendars() / "b.ics"), ical::serialize(*CalendarsTable.at("b.ics")));
    for (const auto& name : names_in(calendars()))
      EXPECT_TRUE(name == "a.ics" || name == "b.ics" || name == "Backups") << "left behind: " << name;

    // Made writable again, the next save writes it.
    ASSERT_EQ(::chmod((calendars() / "a.ics").c_str(), 0644), 0);
    // Backups still holds the files of the first save under the same stamp, and this save must
    // cope with that without a popup.
    EXPECT_TRUE(save());
    EXPECT_TRUE(popups_.popups.empty());
    EXPECT_FALSE(dirty("a.ics"));
    EXPECT_EQ(slurp(calendars() / "a.ics"), ical::serialize(*CalendarsTable.at("a.ics")));
  });
}

TEST_F(SaveFaultTest, BackupThatMayNotBeRemovedWarnsAndTheSaveGoesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file another user owns";
  // A shared folder with the sticky bit: nobody may add files but not
  // remove root's old backup.
  fs::create_directory(backups());
  const std::string old = "date010101-time120000--a.ics";
  spit(backups() / old, "root's backup");
  // start_child is not used here because it would give the old backup to nobody. Backups and the
  // file in it stay root's: in a sticky folder the owner of either may remove the file.
  in_child([&] {
    ASSERT_EQ(::chown(root().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(calendars().c_str(), kNobody, kNobody), 0);
    for (const char* n : {"a.ics", "b.ics"}) ASSERT_EQ(::chown((calendars() / n).c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(backups().c_str(), 01777), 0);
    ASSERT_EQ(::setgroups(0, nullptr), 0);
    ASSERT_EQ(::setgid(kNobody), 0);
    ASSERT_EQ(::setuid(kNobody), 0);
    ASSERT_EQ(::seteuid(0), -1) << "rights really dropped";
    ASSERT_EQ(::chdir(root().c_str()), 0);
    set_clock_source([] { return kSaveTime; });
    set_save_reporter(&popups_);
    // With a limit of 1, the new backup of a.ics makes the old one surplus, so pruning is
    // attempted. Nothing was edited, so the dirty flag is set by hand.
    use_store_settings("Calendars", 1);
    parse_ics_files();
    CalendarsDirty.set("a.ics", true);
    EXPECT_TRUE(save());
    ASSERT_EQ(popups_.popups.size(), 1u);
    EXPECT_FALSE(popups_.popups[0].is_error);
    EXPECT_EQ(popups_.popups[0].title, "Mobrin: Pruning Error");
    EXPECT_EQ(popups_.popups[0].message,
              "Error while pruning file:\n\"Calendars/Backups/" + old +
                  "\"\n\nFile skipped, but backup/save continued.\n\nIf not deleted on next backup/save, check this "
                  "file's permissions.");
    EXPECT_FALSE(dirty("a.ics"));
    EXPECT_EQ(slurp(backups() / old), "root's backup");
    EXPECT_EQ(slurp(backups() / (kStamp + "a.ics")), originals_[0]);
    EXPECT_EQ(slurp(calendars() / "a.ics"), ical::serialize(*CalendarsTable.at("a.ics")));
  });
}

TEST_F(SaveFaultTest, FullDiskFailsOnlyTheCalendarThatDoesNotFit) {
  in_child([&] {
    // The size limit binds root as well, so there is no need to change user.
    start_child(false);
    ASSERT_FALSE(HasFatalFailure());
    // b.ics grows past the limit; a.ics and both backups fit.
    EventDataPtr big = nullptr;
    for (const auto& [date, day] : EventsTable)
      for (const auto& [uid, r] : day)
        if (r->calendar == "b.ics") big = r;
    ASSERT_NE(big, nullptr);
    big->summary = std::string(64 * 1024, 'x');
    update_event_summary(big, big->summary);
    // The default action of SIGXFSZ ends the process; ignored, the write returns an error instead.
    // The summary of 65536 characters exceeds the limit of 32768 bytes. Only the soft limit is
    // lowered, so it can be raised again below.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{32 * 1024, RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    EXPECT_TRUE(save());
    ASSERT_EQ(popups_.popups.size(), 1u);
    expect_failure_popup(popups_.popups[0], "Mobrin: Generate Error", generate_failure("b.ics"), "OSError",
                         "File too large");
    EXPECT_FALSE(dirty("a.ics"));
    EXPECT_TRUE(dirty("b.ics"));
    EXPECT_EQ(slurp(calendars() / "a.ics"), ical::serialize(*CalendarsTable.at("a.ics")));
    EXPECT_EQ(slurp(calendars() / "b.ics"), originals_[1]) << "the failed write left the old file";
    EXPECT_EQ(slurp(backups() / (kStamp + "b.ics")), originals_[1]);
    for (const auto& name : names_in(calendars())) EXPECT_NE(name[0], '.') << "temporary file left: " << name;

    // A backup that does not fit cancels the whole save.
    limit.rlim_cur = std::min(originals_[0].size(), originals_[1].size()) / 2;
    // Half the smaller original is too little for either file, whichever is backed up first: sizes
    // of 3000 and 3200 would give 1500.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    fs::remove_all(backups());
    CalendarsDirty.set("a.ics", true);
    EXPECT_FALSE(save());
    ASSERT_EQ(popups_.popups.size(), 1u);
    const std::string first = CalendarsTable.begin()->first;
    expect_failure_popup(popups_.popups[0], "Mobrin: Backup Error", backup_failure(first), "OSError",
                         "File too large");
    EXPECT_EQ(names_in(backups()), std::vector<std::string>{}) << "no partial backup stays";
    EXPECT_EQ(slurp(calendars() / "b.ics"), originals_[1]);

    limit.rlim_cur = RLIM_INFINITY;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The first save rewrote a.ics, so its present content is what the next backup has to match.
    // b.ics was never written and its original still holds.
    originals_[0] = slurp(calendars() / "a.ics");
    fs::remove_all(backups());
    expect_next_save_succeeds();
  });
}

TEST_F(SaveFaultTest, CalendarsFolderRemovedWhileRunningCancelsThenSavesWhenRestored) {
  in_child([&] {
    start_child(false);
    ASSERT_FALSE(HasFatalFailure());
    // The parent of Backups is gone, so making the subfolder has to fail. If missing parents were
    // created, the rename that puts the folder back would meet a new Calendars in its place.
    fs::rename(calendars(), root() / "Trash");
    EXPECT_FALSE(save());
    ASSERT_EQ(popups_.popups.size(), 1u);
    EXPECT_EQ(popups_.popups[0].title, "Mobrin: Backup Error");
    EXPECT_EQ(popups_.popups[0].message, "Error creating Backup subfolder: save cancelled.");
    EXPECT_TRUE(dirty("a.ics"));
    EXPECT_TRUE(dirty("b.ics"));
    EXPECT_FALSE(fs::exists(calendars())) << "nothing made in its place";

    fs::rename(root() / "Trash", calendars());  // the user puts it back
    expect_next_save_succeeds();
  });
}

TEST_F(SaveFaultTest, CalendarsFolderEmptiedWhileRunningIsWrittenFromMemory) {
  in_child([&] {
    start_child(false);
    ASSERT_FALSE(HasFatalFailure());
    fs::remove_all(calendars());
    fs::create_directory(calendars());  // the folder is back, the files are gone
    EXPECT_TRUE(save()) << "a file that is gone has no old content to back up";
    EXPECT_TRUE(popups_.popups.empty()) << popups_.popups.front().message;
    EXPECT_FALSE(dirty("a.ics"));
    EXPECT_FALSE(dirty("b.ics"));
    EXPECT_EQ(slurp(calendars() / "a.ics"), ical::serialize(*CalendarsTable.at("a.ics")));
    EXPECT_EQ(slurp(calendars() / "b.ics"), ical::serialize(*CalendarsTable.at("b.ics")));
    // names_in also gives an empty list for a missing folder, so this holds whether or not Backups
    // was made.
    EXPECT_EQ(names_in(backups()), std::vector<std::string>{});
  });
}

}  // namespace
