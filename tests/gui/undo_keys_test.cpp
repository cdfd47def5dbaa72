// Control-z and Control-y in a month window, with the real Tk under Xvfb:
// a delete made through the window's own path is undone to the very bytes
// it had and shows again in every window, redone it goes again, a change
// made since by a reload is not overwritten (and the user is told), and
// without the undo setting the keys do nothing.
#include <gtest/gtest.h>

#include "gui/month_window.h"
#include "gui/occurrence_edits.h"
#include "ical/parse.h"
#include "ical/write.h"
#include "store/store_edit.h"
#include "store/tables.h"
#include "store/undo_history.h"
#include "support/dialog_fixture.h"
#include "support/gui_fixture.h"

using mobrin::Edate;
using mobrin::Value;
using testsupport::stdout_lines;
using testsupport::use_settings;
using V = std::vector<std::string>;

namespace {

class UndoKeysTest : public testsupport::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    mobrin::undo_history() = mobrin::UndoHistory();
    load("work.ics", {{"w-1", "20250312", "Standup", "work", "Daily\\n"}, {"w-2", "20250312", "Review", "", ""}});
  }
  void TearDown() override {
    mobrin::undo_history().stop_recording();
    mobrin::undo_history() = mobrin::UndoHistory();
    DialogTest::TearDown();
  }
  static void settings(bool undo) {
    Value::Mapping base = testsupport::dialog_settings();
    base.emplace_back("undo", Value(undo));
    use_settings({}, std::move(base));
  }
  static std::string calendar_file() { return ical::serialize(**mobrin::CalendarsTable.find("work.ics")); }
  void key(const mobrin::MonthWindowPtr& w, const char* sequence) {
    in().call({"focus", "-force", w->root});  // a key goes to the window with the focus
    in().update();
    in().call({"event", "generate", w->root, sequence});
    in().update();
  }
  void delete_standup(const mobrin::MonthWindowPtr& w) {
    stdout_lines([&] { mobrin::remove_shown(w->root, Edate(3, 12, 2025), stored(Edate(3, 12, 2025), "w-1"), "Delete"); });
  }
};

TEST_F(UndoKeysTest, ADeleteIsUndoneToItsBytesInEveryWindowAndRedone) {
  settings(true);
  auto w = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  const std::string original = calendar_file();
  const V shown = texts(w, 12);
  delete_standup(w);
  EXPECT_EQ(texts(clone, 12), V{"Review"});
  const std::string deleted = calendar_file();

  stdout_lines([&] { key(clone, "<Control-z>"); });
  EXPECT_EQ(calendar_file(), original);
  for (const auto& window : {w, clone}) EXPECT_EQ(texts(window, 12), shown);

  stdout_lines([&] { key(w, "<Control-y>"); });
  EXPECT_EQ(calendar_file(), deleted);
  EXPECT_EQ(texts(w, 12), V{"Review"});
  stdout_lines([&] { key(w, "<Control-z>"); });
  stdout_lines([&] { key(w, "<Control-Z>"); });  // Control-Shift-z redoes too
  EXPECT_EQ(calendar_file(), deleted);
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(UndoKeysTest, AnEventReadAgainSinceIsNotOverwrittenAndTheUserIsTold) {
  settings(true);
  auto w = window_on("3/1/2025");
  std::string theirs = calendar_file();
  delete_standup(w);
  // Another program wrote the calendar (Standup back, changed) and it was read again.
  theirs.replace(theirs.find("SUMMARY:Standup"), 15, "SUMMARY:Standup at 10");
  stdout_lines([&] { mobrin::apply(mobrin::StoreEdit::whole_calendar("work.ics", ical::parse_calendar(theirs))); });
  auto seen = std::make_shared<std::vector<testsupport::SeenBox>>();
  testsupport::answer_message_boxes(w->root, {"ok"}, seen);
  stdout_lines([&] { key(w, "<Control-z>"); });
  ASSERT_EQ(seen->size(), 1u) << "no message was shown";
  EXPECT_EQ(seen->at(0).title, "Mobrin: cannot undo");
  EXPECT_NE(seen->at(0).message.find("Cannot undo Delete \"Standup\": \"Standup\" was changed since"), std::string::npos) << seen->at(0).message;
  EXPECT_EQ(calendar_file(), ical::serialize(*ical::parse_calendar(theirs)));
}

TEST_F(UndoKeysTest, WithoutTheSettingTheKeysDoNothing) {
  settings(false);
  auto w = window_on("3/1/2025");
  delete_standup(w);
  const std::string deleted = calendar_file();
  stdout_lines([&] { key(w, "<Control-z>"); });
  EXPECT_EQ(calendar_file(), deleted);
  EXPECT_FALSE(mobrin::undo_history().can_undo());
}

}  // namespace
