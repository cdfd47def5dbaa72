// The main window's close against the real Tk and real calendar files:
// which questions are asked, what a Yes writes, what a failed backup keeps
// from being written, and that OK ends the event loop.
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/attribute_proxy.h"
#include "gui/folder_watch.h"
#include "gui/month_window.h"
#include "gui/save_popups.h"
#include "gui/tk/command.h"
#include "gui/tk/interp.h"
#include "store/edit.h"
#include "store/folder_watch.h"
#include "store/load.h"
#include "store/store_startup.h"
#include "store/tables.h"
#include "support/gui_fixture.h"

namespace fs = std::filesystem;
using mobrin::MonthWindow;
using mobrin::Value;
using testsupport::SeenBox;
using testsupport::stdout_lines;
using V = std::vector<std::string>;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class QuitSequenceTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    old_cwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("mobrin-quit-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Calendars");
    fs::current_path(dir_);
    fs::copy_file(fs::path(MOBRIN_SOURCE_DIR) / "tests/store/fixtures/basic.ics",
                  dir_ / "Calendars/basic.ics");
    original_ = slurp(dir_ / "Calendars/basic.ics");
    testsupport::use_settings({{"icspath", Value("Calendars")}, {"maxbackups", Value(3)}});
    stdout_lines([] {
      mobrin::store_startup();
      mobrin::parse_ics_files();
    });
    mobrin::install_save_popups();
    stdout_lines([&] {
      main_ = MonthWindow::create(".");
      in().update();
    });
  }
  void TearDown() override {
    main_.reset();
    GuiTest::TearDown();
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  // Changes one event's summary in memory, as an in-place edit does.
  void edit_an_event() {
    for (auto& [date, day] : mobrin::EventsTable)
      for (auto& [uid, record] : day)
        if (uid == "basic-1") {
          record->summary = "Dentist moved";
          stdout_lines([&] { mobrin::update_event_summary(record, record->summary); });
          return;
        }
    FAIL() << "fixture event not loaded";
  }
  bool dirty() const { return *mobrin::CalendarsDirty.find("basic.ics"); }
  // Runs the close with the given answers; returns the boxes seen and the trace.
  std::vector<SeenBox> close_answering(V answers, V* lines = nullptr) {
    auto seen = std::make_shared<std::vector<SeenBox>>();
    testsupport::answer_message_boxes(".", answers, seen);
    const V out = stdout_lines([&] { main_->onQuit(); });
    if (lines) *lines = out;
    return *seen;
  }
  std::vector<fs::path> backups() const {
    std::vector<fs::path> out;
    if (fs::is_directory(dir_ / "Calendars/Backups"))
      for (const auto& e : fs::directory_iterator(dir_ / "Calendars/Backups")) out.push_back(e.path());
    return out;
  }

  fs::path dir_, old_cwd_;
  std::string original_;
  mobrin::MonthWindowPtr main_;
};

const SeenBox kSaveQuestion{"Verify Mobrin save", "Backup and save changed calendar files now?"};
const SeenBox kExitQuestion{"Verify Mobrin exit", "Really quit Mobrin now?"};

bool same(const SeenBox& a, const SeenBox& b) { return a.title == b.title && a.message == b.message; }

}  // namespace

TEST_F(QuitSequenceTest, NoChangesAsksOnlyTheExitQuestion) {
  V lines;
  const auto seen = close_answering({"cancel"}, &lines);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(same(seen[0], kExitQuestion)) << seen[0].title << " / " << seen[0].message;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "exit"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "backup/save"), 0);
  EXPECT_EQ(in().call({"winfo", "exists", ".days"}), "1");
  EXPECT_EQ(slurp(dir_ / "Calendars/basic.ics"), original_);
  EXPECT_TRUE(backups().empty());
}

TEST_F(QuitSequenceTest, YesWritesBackupAndCalendarThenOnlyTheExitQuestion) {
  edit_an_event();
  ASSERT_TRUE(dirty());
  V lines;
  auto seen = close_answering({"yes", "cancel"}, &lines);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(same(seen[0], kSaveQuestion));
  EXPECT_TRUE(same(seen[1], kExitQuestion));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "backup/save"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "exit"), 0);
  EXPECT_NE(slurp(dir_ / "Calendars/basic.ics").find("SUMMARY:Dentist moved"), std::string::npos);
  const auto copies = backups();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(slurp(copies[0]), original_);
  EXPECT_FALSE(dirty());

  seen = close_answering({"cancel"});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(same(seen[0], kExitQuestion));
}

TEST_F(QuitSequenceTest, NoToSavingThenOkEndsTheLoopWritingNothing) {
  edit_an_event();
  auto seen = std::make_shared<std::vector<SeenBox>>();
  testsupport::answer_message_boxes(".", {"no", "ok"}, seen);
  bool gave_up = false;
  // The guard ends with the test: a later test's event loop must not run
  // this timer into a dead frame.
  const auto guard = std::make_shared<int>(0);
  tk::after_ms(
      30000,
      [&](tk::Call&) {
        gave_up = true;
        in().quit();
      },
      guard);
  tk::after_idle([this](tk::Call&) { main_->onQuit(); });
  const V lines = stdout_lines([&] { in().main_loop(); });
  EXPECT_FALSE(gave_up) << "the event loop did not end";
  ASSERT_EQ(seen->size(), 2u);
  EXPECT_TRUE(same((*seen)[0], kSaveQuestion));
  EXPECT_TRUE(same((*seen)[1], kExitQuestion));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "exit"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "backup/save"), 0);
  EXPECT_EQ(slurp(dir_ / "Calendars/basic.ics"), original_);
  EXPECT_TRUE(backups().empty());
  EXPECT_TRUE(dirty());
}

TEST_F(QuitSequenceTest, FailedBackupShowsItsPopupAndWritesNothing) {
  edit_an_event();
  // A file where the backups folder should be: the folder cannot be made.
  std::ofstream(dir_ / "Calendars/Backups") << "in the way";
  V lines;
  const auto seen = close_answering({"yes", "ok", "cancel"}, &lines);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(same(seen[0], kSaveQuestion));
  EXPECT_EQ(seen[1].title, "Mobrin: Backup Error");
  EXPECT_NE(seen[1].message.find("Save cancelled"), std::string::npos) << seen[1].message;
  EXPECT_TRUE(same(seen[2], kExitQuestion));
  EXPECT_EQ(slurp(dir_ / "Calendars/basic.ics"), original_);
  EXPECT_TRUE(dirty());
  // The next close offers saving again.
  const auto again = close_answering({"no", "cancel"});
  ASSERT_EQ(again.size(), 2u);
  EXPECT_TRUE(same(again[0], kSaveQuestion));
}

namespace {

// Presses button `index` of the conflict dialog each time it appears, up to
// `times`, noting its texts; schedule before the close that opens it.
// The message's font is noted in `font` when given.
void answer_conflicts(int index, int times, std::shared_ptr<std::vector<SeenBox>> seen, int attempts = 250,
                      std::shared_ptr<std::string> font = nullptr) {
  if (times <= 0) return;
  tk::after_ms(20, [=](tk::Call&) {
    tk::Interp& in = tk::Interp::current();
    const std::string box = ".mobrinConflict";
    const std::string button = box + ".button" + std::to_string(index);
    if (!in.exists(button)) {
      if (attempts > 0) answer_conflicts(index, times, seen, attempts - 1, font);
      return;
    }
    seen->push_back({in.call({"wm", "title", box}), in.call({box + ".msg", "cget", "-text"})});
    if (font) *font = in.call({"font", "actual", in.call({box + ".msg", "cget", "-font"}), "-family"});
    in.call({button, "invoke"});
    answer_conflicts(index, times - 1, seen, 250, font);
  });
}

std::string summary_of(const std::string& uid) {
  for (auto& [date, day] : mobrin::EventsTable)
    if (const mobrin::EventDataPtr* r = day.find(uid)) return (*r)->summary;
  return "(none)";
}

}  // namespace

// Another program changed the file while it was edited here: the save merges
// instead of overwriting, asks about an event changed on both sides, and
// each answer of that dialog does what it says; the window shows the result.
TEST_F(QuitSequenceTest, AnOutsideChangeIsMergedAndConflictsAreAsked) {
  struct Case {
    const char* what;
    std::string outside_from, outside_to;  // the other program's edit
    int button;                            // -1: no conflict dialog expected
    std::string file_has, shown;           // basic-1's summary in the file and in memory
    bool dirty_after;
  } cases[] = {
      {"other event", "DTSTART:20240110T183000", "DTSTART:20240110T183000\nSUMMARY:Outside", -1,
       "SUMMARY:Dentist moved", "Dentist moved", false},
      {"keep mine", "SUMMARY:Dentist\\, room 4", "SUMMARY:Dentist cancelled", 0, "SUMMARY:Dentist moved",
       "Dentist moved", false},
      {"keep theirs", "SUMMARY:Dentist\\, room 4", "SUMMARY:Dentist cancelled", 1,
       "SUMMARY:Dentist cancelled", "Dentist cancelled", false},
      {"cancel", "SUMMARY:Dentist\\, room 4", "SUMMARY:Dentist cancelled", 4, "SUMMARY:Dentist cancelled",
       "Dentist moved", true},
  };
  for (const auto& c : cases) {
    fs::copy_file(fs::path(MOBRIN_SOURCE_DIR) / "tests/store/fixtures/basic.ics", dir_ / "Calendars/basic.ics",
                  fs::copy_options::overwrite_existing);
    fs::remove_all(dir_ / "Calendars/Backups");
    stdout_lines([] {
      mobrin::store_startup();
      mobrin::parse_ics_files();
    });
    stdout_lines([&] { main_->onGoToDate("01/10/2024"); });
    edit_an_event();
    std::string text = slurp(dir_ / "Calendars/basic.ics");
    text.replace(text.find(c.outside_from), c.outside_from.size(), c.outside_to);
    std::ofstream(dir_ / "Calendars/basic.ics", std::ios::binary) << text;

    auto conflicts = std::make_shared<std::vector<SeenBox>>();
    auto font = std::make_shared<std::string>();
    if (c.button >= 0) answer_conflicts(c.button, 1, conflicts, 250, font);
    const auto seen = close_answering({"yes", "cancel"});
    ASSERT_EQ(seen.size(), 2u) << c.what;
    const std::string after = slurp(dir_ / "Calendars/basic.ics");
    EXPECT_NE(after.find(c.file_has), std::string::npos) << c.what << ":\n" << after;
    if (c.button < 0) {
      EXPECT_NE(after.find("SUMMARY:Outside"), std::string::npos) << c.what << ":\n" << after;
      EXPECT_EQ(summary_of("basic-2"), "Outside");
    } else {
      ASSERT_EQ(conflicts->size(), 1u) << c.what;
      EXPECT_EQ((*conflicts)[0].title, "Mobrin: Calendar Conflict");
      EXPECT_NE((*conflicts)[0].message.find("\"Dentist moved\" on 01/10/2024 was changed here and in the file"),
                std::string::npos)
          << (*conflicts)[0].message;
      // Both versions side by side, in columns of a fixed-width font.
      EXPECT_NE((*conflicts)[0].message.find("         Yours (mine)    The file's (theirs)\n"
                                             "Summary  Dentist moved   Dentist cancelled\n"
                                             "Start    01/10/2024      01/10/2024\n"),
                std::string::npos)
          << (*conflicts)[0].message;
      EXPECT_EQ(*font, in().call({"font", "actual", "TkFixedFont", "-family"}));
    }
    EXPECT_EQ(summary_of("basic-1"), c.shown) << c.what;
    EXPECT_EQ(dirty(), c.dirty_after) << c.what;
    // The windows show memory as it now is.
    std::vector<std::string> texts;
    for (const auto& [date, day] : mobrin::EventsTable)
      for (const auto& [uid, r] : day)
        if (uid == "basic-1") texts.push_back(in().call({main_->entry_for(*r), "get"}));
    EXPECT_EQ(texts, std::vector<std::string>{c.shown}) << c.what;
  }
}

namespace {
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}
}  // namespace

// The folder check while the program runs: what another program did to the
// calendars folder reaches the store and the window, which keeps its month;
// what has unsaved edits here, and the save's own write, are left alone.
TEST_F(QuitSequenceTest, FolderCheckFollowsOutsideChangesIntoTheWindow) {
  main_->onGoToDate("1/10/2024");
  const std::string month = in().call({main_->monthlabel, "cget", "-text"});
  auto check = [] { return stdout_lines([] { mobrin::check_calendars_folder(); }); };
  auto shown = [this](const std::string& uid) {
    for (const auto& [date, day] : mobrin::EventsTable)
      for (const auto& [u, r] : day)
        if (u == uid) return in().call({main_->entry_for(*r), "get"});
    return std::string("(not loaded)");
  };
  const fs::path file = dir_ / "Calendars/basic.ics";
  EXPECT_EQ(check(), V{});

  std::ofstream(file, std::ios::binary) << replaced(original_, "Dentist\\, room 4", "Changed outside");
  const V reloaded = check();
  ASSERT_FALSE(reloaded.empty());
  EXPECT_EQ(reloaded.back(), "Reloaded basic.ics");
  EXPECT_EQ(shown("basic-1"), "Changed outside");
  EXPECT_EQ(in().call({main_->monthlabel, "cget", "-text"}), month);
  EXPECT_FALSE(dirty());
  EXPECT_EQ(check(), V{});

  // A new file, first half written: not loaded until whole.
  const std::string other = replaced(replaced(original_, "basic-1", "other-1"), "basic-2", "other-2");
  std::ofstream(dir_ / "Calendars/other.ics", std::ios::binary) << other.substr(0, other.size() / 2);
  for (int i = 0; i < mobrin::FolderWatch::kTries + 1; ++i) {
    const V lines = check();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Reloaded other.ics"), 0);
    EXPECT_FALSE(mobrin::CalendarsTable.contains("other.ics"));
  }
  std::ofstream(dir_ / "Calendars/other.ics", std::ios::binary | std::ios::app) << other.substr(other.size() / 2);
  const V loaded = check();
  ASSERT_FALSE(loaded.empty());
  EXPECT_EQ(loaded.back(), "Reloaded other.ics");
  EXPECT_TRUE(mobrin::CalendarsTable.contains("other.ics"));
  EXPECT_EQ(shown("other-1"), "Dentist, room 4");
  fs::remove(dir_ / "Calendars/other.ics");
  EXPECT_EQ(check(), V{"Removed other.ics"});
  EXPECT_FALSE(mobrin::CalendarsTable.contains("other.ics"));
  EXPECT_EQ(shown("other-1"), "(not loaded)");

  // Unsaved edits here: the outside change waits for the save's merge.
  edit_an_event();
  std::ofstream(file, std::ios::binary)
      << replaced(replaced(original_, "Dentist\\, room 4", "Changed outside"), "DTSTART:20240110T183000",
                  "DTSTART:20240110T190000");
  EXPECT_EQ(check(), V{});
  EXPECT_EQ(summary_of("basic-1"), "Dentist moved");
  EXPECT_TRUE(dirty());

  // Control-s saves (merging); its own write is then no outside change.
  auto seen = std::make_shared<std::vector<SeenBox>>();
  testsupport::answer_message_boxes(".", {"yes"}, seen);
  const V saved = stdout_lines([&] { main_->onSaveNow(); });
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_TRUE(same((*seen)[0], kSaveQuestion));
  EXPECT_EQ(std::count(saved.begin(), saved.end(), "backup/save"), 1);
  EXPECT_FALSE(dirty());
  const std::string after = slurp(file);
  EXPECT_NE(after.find("SUMMARY:Dentist moved"), std::string::npos) << after;
  EXPECT_NE(after.find("DTSTART:20240110T190000"), std::string::npos) << after;
  EXPECT_EQ(check(), V{});
  EXPECT_TRUE(in().exists(".days"));  // still running

  // Nothing unsaved: no question, a line says so.
  EXPECT_EQ(stdout_lines([&] { main_->onSaveNow(); }), V{"Nothing to save"});
}

// Typing in an entry is not lost to a reload of its calendar: the entry
// that shows the event read anew keeps the typed text (and the focus), and
// Return commits it onto that event, which the save then writes beside the
// outside change.
TEST_F(QuitSequenceTest, TypingInAnEntrySurvivesTheReloadOfItsCalendar) {
  main_->onGoToDate("1/10/2024");
  auto check = [] { return stdout_lines([] { mobrin::check_calendars_folder(); }); };
  auto record_of = [](const std::string& uid) -> mobrin::EventDataPtr {
    for (const auto& [date, day] : mobrin::EventsTable)
      for (const auto& [u, r] : day)
        if (u == uid) return r;
    return nullptr;
  };
  const fs::path file = dir_ / "Calendars/basic.ics";
  const std::string outside = replaced(original_, "DTSTART:20240110T183000\n",
                                       "DTSTART:20240110T183000\nSUMMARY:Added outside\n");
  ASSERT_NE(outside, original_);
  const mobrin::EventDataPtr before = record_of("basic-1");
  ASSERT_TRUE(before);
  const std::string stored = before->summary;
  const std::string entry = main_->entry_for(*before);
  in().call({"focus", "-force", entry});
  in().call({entry, "delete", 0, "end"});
  in().call({entry, "insert", 0, "Typed here"});
  in().call({entry, "icursor", 5});
  in().update();

  // The file changes: the calendar is read again at once, the typing stays.
  std::ofstream(file, std::ios::binary) << outside;
  const V lines = check();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Reloaded basic.ics"), 1);
  EXPECT_EQ(summary_of("basic-2"), "Added outside");
  const mobrin::EventDataPtr reloaded = record_of("basic-1");
  ASSERT_TRUE(reloaded);
  EXPECT_NE(reloaded, before) << "the event was read anew";
  EXPECT_EQ(reloaded->summary, stored) << "nothing committed yet";
  const std::string now_entry = main_->entry_for(*reloaded);
  ASSERT_FALSE(now_entry.empty());
  EXPECT_EQ(in().call({now_entry, "get"}), "Typed here");
  EXPECT_EQ(in().call({now_entry, "index", "insert"}), "5");
  in().update();
  EXPECT_EQ(in().call({"focus"}), now_entry);
  EXPECT_FALSE(dirty());

  // Return commits the typing onto the event read anew; the save keeps both.
  stdout_lines([&] { in().call({"event", "generate", now_entry, "<Return>"}); });
  EXPECT_EQ(record_of("basic-1"), reloaded);
  EXPECT_EQ(reloaded->summary, "Typed here");
  EXPECT_TRUE(dirty());
  auto seen = std::make_shared<std::vector<SeenBox>>();
  testsupport::answer_message_boxes(".", {"yes"}, seen);
  stdout_lines([&] { main_->onSaveNow(); });
  EXPECT_FALSE(dirty());
  const std::string after = slurp(file);
  EXPECT_NE(after.find("SUMMARY:Typed here"), std::string::npos) << after;
  EXPECT_NE(after.find("SUMMARY:Added outside"), std::string::npos) << after;
  EXPECT_EQ(after.find("SUMMARY:" + stored), std::string::npos) << after;
}
