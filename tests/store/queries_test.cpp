// The store's questions answered from the tables as they stand.
#include <gtest/gtest.h>

#include "store/queries.h"
#include "store/tables.h"
#include "store_fixture.h"

using mobrin::Edate;
using mobrin::EventData;
using mobrin::EventDataPtr;

namespace {

// Fills the store's global tables by hand, with no calendar files read, and checks what the query
// functions answer from them. The file helper puts a record under a date and a uid in EventsTable,
// and uids turns a result into a list of names, so that one comparison checks both membership and
// order. The calendar test works on CalendarsTable and CalendarsDirty alone.
class Queries : public storetest::StoreTest {
 protected:
  EventDataPtr file(const Edate& date, const std::string& uid, const std::string& calendar,
                    const Edate& orderby) {
    auto record = std::make_shared<EventData>();
    record->uid = uid;
    record->calendar = calendar;
    record->orderby = orderby;
    mobrin::EventsTable[date].set(uid, record);
    return record;
  }
  static std::vector<std::string> uids(const std::vector<EventDataPtr>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r->uid);
    return out;
  }
};

}  // namespace

// A day's order: calendar name by code point (upper case first), then
// orderby year first; equal keys keep the table's order.
TEST_F(Queries, DayOrderIsCalendarThenOrderbyStable) {
  const Edate day(12, 31, 2024);
  // Filed out of order on purpose. "B.ics" sorts before "a.ics" because B is 0x42 and a is 0x61.
  // Comparing months first would put 1/1/2025 ahead of 12/31/2024 in b.ics.
  file(day, "b-2025", "b.ics", Edate(1, 1, 2025));
  file(day, "b-2024", "b.ics", Edate(12, 31, 2024));
  file(day, "a-tie-1", "a.ics", Edate(6, 1, 2024));
  file(day, "B-upper", "B.ics", Edate(1, 1, 2030));
  file(day, "a-tie-2", "a.ics", Edate(6, 1, 2024));
  file(day, "a-early", "a.ics", Edate(1, 2, 2023));
  file(Edate(1, 1, 2025), "next-day", "a.ics", Edate(1, 1, 2020));
  EXPECT_EQ(uids(mobrin::events_on_day(day)),
            (std::vector<std::string>{"B-upper", "a-early", "a-tie-1", "a-tie-2", "b-2024", "b-2025"}));
  EXPECT_TRUE(mobrin::events_on_day(Edate(1, 2, 2025)).empty());
  EXPECT_TRUE(mobrin::has_events_on(Edate(12, 31, 2024)));
  EXPECT_FALSE(mobrin::has_events_on(Edate(12, 30, 2024)));
}

TEST_F(Queries, CalendarNamesInLoadOrderAndUnsavedWhenAnyFlagIsSet) {
  for (const char* name : {"z.ics", "A.ics", "m.ics"}) {
    // Null calendars will do here, as the names are the table's keys. Sorting would give A, m, z
    // and fail.
    mobrin::CalendarsTable.set(name, nullptr);
    mobrin::CalendarsDirty.set(name, false);
  }
  EXPECT_EQ(mobrin::calendar_names(), (std::vector<std::string>{"z.ics", "A.ics", "m.ics"}));
  EXPECT_FALSE(mobrin::any_calendar_unsaved());
  mobrin::CalendarsDirty.set("m.ics", true);
  EXPECT_TRUE(mobrin::any_calendar_unsaved());
}
