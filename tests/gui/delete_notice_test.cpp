// The line a delete or cut leaves in the month windows, with the real Tk:
// its text (the summary as data, on one line, cut), its end when its time
// is up, its replacement by the next notice, a closed window leaving no
// timer behind, and no line at all without the undo setting.
#include "gui/delete_notice_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "gui/month_window.h"
#include "gui/occurrence_edits.h"
#include "store/tables.h"
#include "store/undo_history.h"
#include "support/dialog_fixture.h"
#include "support/gui_fixture.h"

using mobrin::Edate;
using mobrin::Value;
using testsupport::stdout_lines;

namespace {

TEST(DeleteNoticeText, TheSummaryIsQuotedOnOneLineAndCut) {
  struct Case {
    const char* action;
    std::string summary;
    std::string text;
  };
  const Case cases[] = {
      {"Delete", "Dentist", "Deleted \"Dentist\" - "},
      {"Cut", "Dentist", "Cut \"Dentist\" - "},
      {"Delete", "  Call\n\nmum \t now ", "Deleted \"Call mum now\" - "},
      {"Delete", "[exec rm -rf ~] $HOME %W {", "Deleted \"[exec rm -rf ~] $HOME %W {\" - "},
      {"Delete", std::string(100, 'x'), "Deleted \"" + std::string(57, 'x') + "...\" - "},
      {"Delete", "", "Deleted \"\" - "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mobrin::delete_notice_text(c.action, c.summary), c.text) << c.action << " " << c.summary;
}

class DeleteNoticeTest : public testsupport::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    mobrin::undo_history() = mobrin::UndoHistory();
    load("work.ics", {{"w-1", "20250312", "Standup", "work", ""},
                      {"w-2", "20250312", "[exec touch hacked] $env(HOME) %W", "", ""},
                      {"w-3", "20250312", "Planning", "", ""}});
  }
  void TearDown() override {
    mobrin::undo_history().stop_recording();
    mobrin::undo_history() = mobrin::UndoHistory();
    DialogTest::TearDown();
  }
  static void settings(bool undo) {
    Value::Mapping base = testsupport::dialog_settings();
    base.emplace_back("undo", Value(undo));
    testsupport::use_settings({}, std::move(base));
  }
  void remove(const mobrin::MonthWindowPtr& w, const std::string& uid, const char* action) {
    stdout_lines([&] { mobrin::remove_shown(w->root, Edate(3, 12, 2025), stored(Edate(3, 12, 2025), uid), action); });
  }
  // Every pending `after` runs a command that still exists.
  void expect_no_dangling_timer() {
    const tk::Obj ids = in().call_obj({"after", "info"});
    const int count = std::stoi(in().call({"llength", ids}));
    for (int i = 0; i < count; ++i) {
      const std::string id = in().call({"lindex", ids, i});
      const std::string script = in().call({"lindex", in().call_obj({"after", "info", id}), 0});
      const std::string command = in().call({"lindex", script, 0});
      EXPECT_NE(in().call({"info", "commands", command}), "") << "after " << id << " runs " << script;
    }
  }
};

TEST_F(DeleteNoticeTest, ADeleteOrCutShowsInEveryWindowUntilUndoOrAnotherChange) {
  settings(true);
  auto w = window_on("3/1/2025");
  auto clone = window_on("5/1/2025", true);  // another month tells it too
  remove(w, "w-2", "Delete");
  for (const auto& window : {w, clone}) {
    ASSERT_TRUE(window->delete_notice()->shown());
    EXPECT_EQ(testsupport::option(window->delete_notice()->label(), "-text"),
              "Deleted \"[exec touch hacked] $env(HOME) %W\" - ");
  }
  EXPECT_FALSE(std::filesystem::exists("hacked"));
  // The next one replaces it.
  remove(w, "w-1", "Cut");
  for (const auto& window : {w, clone})
    EXPECT_EQ(testsupport::option(window->delete_notice()->label(), "-text"), "Cut \"Standup\" - ");
  // Its Undo undoes the last step (the cut), and the line goes everywhere.
  stdout_lines([&] { in().call({w->delete_notice()->undo_button(), "invoke"}); });
  EXPECT_NE(stored(Edate(3, 12, 2025), "w-1"), nullptr);
  EXPECT_EQ(stored(Edate(3, 12, 2025), "w-2"), nullptr);
  for (const auto& window : {w, clone}) EXPECT_FALSE(window->delete_notice()->shown());
  // After another change Undo would no longer mean the delete: the line goes.
  remove(w, "w-1", "Delete");
  ASSERT_TRUE(w->delete_notice()->shown());
  mobrin::EventData texts;
  texts.summary = "Planning moved";
  stdout_lines([&] { mobrin::update_shown(Edate(3, 12, 2025), stored(Edate(3, 12, 2025), "w-3"), texts); });
  for (const auto& window : {w, clone}) EXPECT_FALSE(window->delete_notice()->shown());
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(DeleteNoticeTest, TheLineGoesWhenItsTimeIsUpAndAClosedWindowLeavesNoTimer) {
  settings(true);
  auto w = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  mobrin::DeleteNoticeLine& line = *w->delete_notice();
  line.show("first", 30);
  line.show("second", 60'000);  // replaces the first and its timer
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < until) in().update();
  EXPECT_TRUE(line.shown());
  EXPECT_EQ(testsupport::option(line.label(), "-text"), "second");
  line.show("third", 30);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (line.shown() && std::chrono::steady_clock::now() < end) {
    in().update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(line.shown());

  // A window closed while its notice shows takes its timer along.
  remove(w, "w-1", "Delete");
  ASSERT_TRUE(clone->delete_notice()->shown());
  stdout_lines([&] { clone->onQuit(); });
  clone.reset();
  in().update();
  expect_no_dangling_timer();
  EXPECT_TRUE(w->delete_notice()->shown());
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(DeleteNoticeTest, WithoutTheUndoSettingNoLineIsMade) {
  settings(false);
  auto w = window_on("3/1/2025");
  EXPECT_EQ(w->delete_notice(), nullptr);
  remove(w, "w-1", "Delete");
  EXPECT_EQ(stored(Edate(3, 12, 2025), "w-1"), nullptr);
  EXPECT_FALSE(in().exists(".deletenotice"));
}

}  // namespace
