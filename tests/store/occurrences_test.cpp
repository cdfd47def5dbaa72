// The occurrence view as the month window will ask it: with the views off
// exactly the table's lists in the fill order; with them on, occurrences
// that lead back to the series' own record and carry what editing needs.
#include "store/occurrences.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "config/attribute_proxy.h"
#include "store/load.h"
#include "store/tables.h"
#include "store/view_notices.h"
#include "store/view_settings.h"
#include "store_fixture.h"

namespace {

using mobrin::Edate;
using mobrin::EventsTable;
using mobrin::ViewSettings;

std::string calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + events + "END:VCALENDAR\r\n";
}

std::string event(const std::string& uid, const std::string& start, const std::string& created,
                  const std::string& extra = "") {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20200101T000000Z\r\nCREATED:" + created +
         "\r\nDTSTART" + start + "\r\nSUMMARY:" + uid + "\r\n" + extra + "END:VEVENT\r\n";
}

class Occurrences : public storetest::StoreTest {};

TEST_F(Occurrences, ViewsOffGiveTheTablesListsInTheMonthWindowsOrder) {
  // Calendar names by code point (B before a before b), then the ordering
  // date; ties in table order; a repeat shows only on its first date.
  mobrin::load_calendar_text("b.ics", "b.ics",
                             calendar(event("b-late", ":20240305T090000", "20230301T000000Z") +
                                      event("b-early", ";VALUE=DATE:20240305", "20230101T000000Z") +
                                      event("b-tie", ":20240305T070000", "20230101T000000Z") +
                                      event("weekly", ";VALUE=DATE:20240301", "20230101T000000Z",
                                            "RRULE:FREQ=WEEKLY\r\n")));
  mobrin::load_calendar_text("a.ics", "a.ics", calendar(event("a-1", ":20240305T235900Z", "20240101T000000Z")));
  mobrin::load_calendar_text("B.ics", "B.ics", calendar(event("B-1", ":20240305T120000", "20250101T000000Z")));

  const auto days = mobrin::occurrences_in(Edate(3, 1, 2024), Edate(3, 10, 2024), ViewSettings{});
  ASSERT_EQ(days.size(), 10u);
  for (const auto& day : days) {
    std::vector<std::string> uids;
    for (const auto& o : day.occurrences) {
      uids.push_back(o.record->uid);
      EXPECT_TRUE(o.first_day);
      EXPECT_FALSE(o.repeating);
    }
    std::vector<std::string> want;
    if (day.date == Edate(3, 1, 2024)) want = {"weekly"};
    if (day.date == Edate(3, 5, 2024)) want = {"B-1", "a-1", "b-early", "b-tie", "b-late"};
    EXPECT_EQ(uids, want) << day.date.as_string();
  }
  // The records are the table's own.
  EXPECT_EQ(days[4].occurrences[0].record, *EventsTable.at(Edate(3, 5, 2024)).find("B-1"));
}

TEST_F(Occurrences, ARepeatingDateLeadsToItsSeriesAndKeepsTheStartsForm) {
  mobrin::load_calendar_text(
      "w.ics", "w.ics",
      calendar(event("late", ";TZID=America/New_York:20240301T230000", "20230101T000000Z",
                     "DTEND;TZID=America/New_York:20240302T010000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n")));
  setenv("TZ", "Europe/London", 1);
  tzset();
  const ViewSettings on{true, true, true, true};
  const auto days = mobrin::occurrences_in(Edate(3, 8, 2024), Edate(3, 9, 2024), on);
  // 23:00 in New York on 03/08 is 04:00 on 03/09 in London (UTC then).
  ASSERT_EQ(days[0].occurrences.size(), 0u);
  ASSERT_EQ(days[1].occurrences.size(), 1u);
  const auto& o = days[1].occurrences[0];
  EXPECT_EQ(o.record, *EventsTable.at(Edate(3, 1, 2024)).find("late"));
  EXPECT_TRUE(o.repeating);
  EXPECT_TRUE(o.first_day);
  EXPECT_EQ(mobrin::start_time_text(o), "04:00");
  EXPECT_EQ(o.end.hour, 6);
  // An EXDATE for this date is written in the series' own zone and type.
  EXPECT_TRUE(o.instance.has_time);
  EXPECT_EQ(std::tie(o.instance.year, o.instance.month, o.instance.day, o.instance.hour),
            std::make_tuple(2024, 3, 8, 23));
  unsetenv("TZ");
  tzset();
}

TEST_F(Occurrences, LaterDaysOfASpanAreNotFirstDays) {
  mobrin::load_calendar_text("s.ics", "s.ics",
                             calendar(event("trip", ";VALUE=DATE:20240310", "20230101T000000Z",
                                            "DTEND;VALUE=DATE:20240313\r\n")));
  const auto days = mobrin::occurrences_in(Edate(3, 9, 2024), Edate(3, 13, 2024), ViewSettings{false, true, false, false});
  std::vector<int> shown, first;
  for (const auto& day : days)
    for (const auto& o : day.occurrences) {
      shown.push_back(day.date.day);
      first.push_back(o.first_day);
      EXPECT_FALSE(mobrin::shows_start_time(o));
    }
  EXPECT_EQ(shown, (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(first, (std::vector<int>{1, 0, 0}));
}

TEST_F(Occurrences, DatesAfterAThisAndFutureOverrideShowItsRecordAndKeepTheirOwnInstance) {
  mobrin::load_calendar_text(
      "r.ics", "r.ics",
      calendar(event("s", ":20240301T100000Z", "20230101T000000Z", "RRULE:FREQ=DAILY;COUNT=5\r\n") +
               "BEGIN:VEVENT\r\nUID:s\r\nDTSTAMP:20200101T000000Z\r\n"
               "RECURRENCE-ID;RANGE=THISANDFUTURE:20240303T100000Z\r\nDTSTART:20240303T073000Z\r\n"
               "SUMMARY:Earlier from the 3rd\r\nEND:VEVENT\r\n"));
  setenv("TZ", "UTC", 1);
  tzset();
  const auto days =
      mobrin::occurrences_in(Edate(3, 1, 2024), Edate(3, 5, 2024), ViewSettings{true, true, true, true});
  const auto series = *EventsTable.at(Edate(3, 1, 2024)).find("s");
  const auto override_ = *EventsTable.at(Edate(3, 3, 2024)).find("s");
  ASSERT_NE(series, override_);
  std::vector<std::string> shown;
  for (const auto& day : days)
    for (const auto& o : day.occurrences)
      shown.push_back(std::to_string(day.date.day) + " " + mobrin::start_time_text(o) + " " + o.record->summary);
  EXPECT_EQ(shown, (std::vector<std::string>{"1 10:00 s", "2 10:00 s", "3 07:30 Earlier from the 3rd",
                                             "4 07:30 Earlier from the 3rd", "5 07:30 Earlier from the 3rd"}));
  // The 4th is a date of the series moved by the override: it opens the
  // override, and an EXDATE for it names the series' own 10:00 start.
  const auto& fourth = days[3].occurrences.at(0);
  EXPECT_EQ(fourth.record, override_);
  EXPECT_TRUE(fourth.repeating);
  EXPECT_EQ(std::tie(fourth.instance.day, fourth.instance.hour, fourth.instance.minute),
            std::make_tuple(4, 10, 0));
  unsetenv("TZ");
  tzset();
}

// Most events are read only when a question reaches their table date. The
// ones that may show far from it, or whose showing depends on others, must
// show all the same: a span of weeks asked from its middle, a start in a
// zone a day ahead of the local one filed after the range, an end at the
// next day's night, the later of two versions of one UID, and two events
// the table files under one uid and date (in a calendar of their own).
TEST_F(Occurrences, EventsReadWhenAskedShowAsIfEveryEventWereRead) {
  mobrin::load_calendar_text(
      "a.ics", "a.ics",
      calendar(event("weeks", ";VALUE=DATE:20240301", "20230101T000000Z", "DTEND;VALUE=DATE:20240321\r\n") +
               event("ahead", ";TZID=Pacific/Kiritimati:20240309T080000", "20230101T000000Z",
                     "DTEND;TZID=Pacific/Kiritimati:20240309T090000\r\n") +
               event("night", ":20240306T220000", "20230101T000000Z", "DTEND:20240307T020000\r\n") +
               event("day", ":20240305T120000", "20230101T000000Z", "DURATION:P1D\r\n") +
               event("v", ":20240306T100000", "20230101T000000Z", "SEQUENCE:1\r\n") +
               event("v", ":20240307T100000", "20230101T000000Z", "SEQUENCE:2\r\n") +
               event("far", ";TZID=Nowhere/Atlantis:20300101T100000", "20230101T000000Z")));
  mobrin::load_calendar_text("b.ics", "b.ics",
                             calendar(event("h", ":20240306T090000", "20230101T000000Z") +
                                      event("h", ":20240306T180000", "20230101T000000Z")));
  setenv("TZ", "Pacific/Honolulu", 1);  // a day behind Kiritimati
  tzset();
  ::testing::internal::CaptureStderr();
  const mobrin::OccurrenceIndex index(ViewSettings{true, true, true, true});
  // An unknown zone is reported when the index is made, not when (or
  // whether) a question reaches its event.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Nowhere/Atlantis"), std::string::npos);
  std::vector<std::string> shown;
  for (const auto& day : index.days(Edate(3, 5, 2024), Edate(3, 8, 2024)))
    for (const auto& o : day.occurrences)
      shown.push_back(std::to_string(day.date.day) + " " + o.record->calendar + " " +
                      (mobrin::shows_start_time(o) ? mobrin::start_time_text(o) : "all-day") + " " + o.record->uid);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "5 a.ics all-day weeks", "5 a.ics 12:00 day",                            //
                       "6 a.ics all-day weeks", "6 a.ics all-day day", "6 b.ics 09:00 h",        //
                       "6 b.ics 18:00 h", "6 a.ics 22:00 night",                                 //
                       "7 a.ics all-day weeks", "7 a.ics all-day night", "7 a.ics 10:00 v",      //
                       "8 a.ics all-day weeks", "8 a.ics 08:00 ahead"}));
  // Find's jump: the local day of a single read when asked; none for the
  // version the later one replaces.
  const auto ahead = *EventsTable.at(Edate(3, 9, 2024)).find("ahead");
  EXPECT_EQ(index.first_day_of(*ahead), Edate(3, 8, 2024));
  const auto old_version = *EventsTable.at(Edate(3, 6, 2024)).find("v");
  EXPECT_EQ(index.first_day_of(*old_version), std::nullopt);
  unsetenv("TZ");
  tzset();
}

TEST_F(Occurrences, ViewSettingsAreFalseWhenAbsentAndWarnNothing) {
  std::vector<std::string> lines = traced([&] {
    const ViewSettings s = mobrin::view_settings();
    EXPECT_EQ(s, ViewSettings{});
  });
  EXPECT_TRUE(lines.empty());
  settings({{"expandrepeats", mobrin::Value(true)}, {"localzones", mobrin::Value(true)}});
  EXPECT_EQ(mobrin::view_settings(), (ViewSettings{true, false, true, false}));
}

// Each rule stays within its own bound, but a calendar of many costly ones
// must not add up to a frozen window: the question as a whole is bounded
// too, and the rules it could not step are named.
TEST_F(Occurrences, ManyCostlyRulesTogetherStayWithinOneQuestionsBound) {
  // Each is counted from 2000 (its COUNT ends it in 2191): 70,000 steps.
  std::string events;
  for (int i = 0; i < 60; ++i)
    events += event("costly-" + std::to_string(i), ":20000101T090000", "20200101T000000Z",
                    "RRULE:FREQ=DAILY;COUNT=70000\r\n");
  mobrin::load_calendar_text("many.ics", "many.ics", calendar(events));
  mobrin::forget_view_notices("many.ics");
  ViewSettings all;
  all.expandrepeats = all.spandays = all.localzones = all.showtimes = true;
  // A range holding the last date, 26 August 2191: the COUNT must be counted.
  const auto days = mobrin::occurrences_in(Edate(8, 20, 2191), Edate(8, 28, 2191), all);
  ASSERT_EQ(days.size(), 9u);
  // The first rules asked were stepped in full (each shows on 20 August);
  // the rest were not.
  const std::size_t shown = days[0].occurrences.size();
  EXPECT_GT(shown, 0u);
  EXPECT_LT(shown, 60u);
  int named = 0;
  for (const auto& n : mobrin::view_notices())
    named += n.calendar == "many.ics" && n.what.find("not all of its repeats could be worked out") != std::string::npos;
  EXPECT_EQ(static_cast<std::size_t>(named), 60u - shown);
  mobrin::forget_view_notices("many.ics");
}

}  // namespace
