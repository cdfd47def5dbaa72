// Undo and redo over the store's own inverse edits: each kind of change,
// undone, gives back the very bytes a save would have written before it,
// and redone the bytes after it; a step of several edits goes back whole;
// an event changed since by a reload is never overwritten.
#include "store/undo_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "ical/datetime.h"
#include "ical/parse.h"
#include "ical/write.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/series_edit.h"
#include "store/tables.h"
#include "store_fixture.h"

using namespace mobrin;
using namespace storetest;

namespace {

std::map<std::string, std::string> all_bytes() {
  std::map<std::string, std::string> out;
  for (const auto& [name, cal] : CalendarsTable) out[name] = ical::serialize(*cal);
  return out;
}

EventDataPtr filed(const Edate& day, const std::string& uid) {
  const auto it = EventsTable.find(day);
  const EventDataPtr* r = it == EventsTable.end() ? nullptr : it->second.find(uid);
  return r ? *r : nullptr;
}

class UndoTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    put_fixture("basic.ics");
    put_fixture("recurring.ics");
    traced([] { parse_ics_files(); });
    undo_history() = UndoHistory();
    undo_history().start_recording();
  }
  void TearDown() override {
    undo_history().stop_recording();
    undo_history() = UndoHistory();
    StoreTest::TearDown();
  }
};

const Edate JAN5(1, 5, 2024), JAN10(1, 10, 2024), JAN20(1, 20, 2024);

TEST_F(UndoTest, EachKindOfChangeUndoesToTheBytesBeforeAndRedoesToTheBytesAfter) {
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"create",
       [] {
         auto r = std::make_shared<EventData>();
         r->uid = "new-1";
         r->calendar = "basic.ics";
         r->summary = "Party";
         add_event_data(Edate(2, 1, 2024), r);
       }},
      {"update texts",
       [] {
         EventData typed = *filed(JAN10, "basic-1");
         typed.summary = "Dentist, room 5";
         typed.description = "moved upstairs\n";
         update_event_data(JAN10, filed(JAN10, "basic-1"), typed);
       }},
      {"typed summary", [] { update_event_summary(filed(JAN10, "basic-2"), "Evening"); }},
      {"delete", [] { delete_event_data(JAN10, filed(JAN10, "basic-1")); }},
      {"one date of a series left out",
       [] { add_exdate(filed(JAN5, "weekly"), *ical::parse_date_or_datetime("20240112T100000")); }},
      {"a whole series with its moved date, as one step",
       [] {
         EditStep step("Delete \"Weekly sync\"");
         delete_whole_series(filed(JAN5, "weekly"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = all_bytes();
    const std::size_t steps = undo_history().undo_steps();
    c.change();
    const auto after = all_bytes();
    ASSERT_NE(after, before);
    ASSERT_EQ(undo_history().undo_steps(), steps + 1) << "one step per change";

    std::string why;
    ASSERT_TRUE(undo_history().undo(&why)) << why;
    EXPECT_EQ(all_bytes(), before);
    ASSERT_TRUE(undo_history().redo(&why)) << why;
    EXPECT_EQ(all_bytes(), after);
    ASSERT_TRUE(undo_history().undo(&why)) << why;
    EXPECT_EQ(all_bytes(), before);
  }
  // Every event is filed again as it was at the start.
  EXPECT_EQ(filed(JAN10, "basic-1")->summary, "Dentist, room 4");
  EXPECT_TRUE(filed(JAN5, "weekly"));
  EXPECT_TRUE(filed(JAN20, "weekly"));
  EXPECT_EQ(filed(Edate(2, 1, 2024), "new-1"), nullptr);
}

TEST_F(UndoTest, ANewChangeEndsTheRedoAndNamedStepsKeepTheirNames) {
  {
    EditStep step("Delete \"Dentist, room 4\"");
    delete_event_data(JAN10, filed(JAN10, "basic-1"));
  }
  EXPECT_EQ(undo_history().undo_name(), "Delete \"Dentist, room 4\"");
  ASSERT_TRUE(undo_history().undo());
  EXPECT_TRUE(undo_history().can_redo());
  update_event_summary(filed(JAN10, "basic-2"), "Evening");
  EXPECT_FALSE(undo_history().can_redo());
  EXPECT_EQ(undo_history().undo_name(), "Edit \"Evening\"");
}

TEST_F(UndoTest, AnEventChangedSinceByAReloadIsNotOverwritten) {
  update_event_summary(filed(JAN10, "basic-2"), "Evening");
  // Another program wrote the calendar, and it was read again.
  const auto tree = ical::parse_calendar(ical::serialize(*CalendarsTable.at("basic.ics")));
  apply(StoreEdit::whole_calendar("basic.ics", tree));
  const auto before = all_bytes();

  std::string why;
  EXPECT_FALSE(undo_history().undo(&why));
  EXPECT_NE(why.find("\"Evening\" was changed since"), std::string::npos) << why;
  EXPECT_EQ(all_bytes(), before);
  EXPECT_TRUE(undo_history().can_undo()) << "still there, for the user to see why again";
}

TEST_F(UndoTest, AStepPartlyChangedSinceGoesBackNotAtAll) {
  {
    EditStep step("Two edits");
    update_event_summary(filed(JAN10, "basic-2"), "Evening");
    update_event_summary(filed(JAN5, "weekly"), "Weekly call");
  }
  // Only the first event's calendar is read again: undoing the second edit
  // works, the first is refused, and the second is put back.
  apply(StoreEdit::whole_calendar("basic.ics", ical::parse_calendar(ical::serialize(*CalendarsTable.at("basic.ics")))));
  const auto before = all_bytes();
  EXPECT_FALSE(undo_history().undo());
  EXPECT_EQ(all_bytes(), before);
  EXPECT_EQ(filed(JAN5, "weekly")->summary, "Weekly call");
}

}  // namespace
