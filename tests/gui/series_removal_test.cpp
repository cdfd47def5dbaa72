// Deleting a date of a repeating event that has overrides, against the real
// Tk: a moved date and a date of a change of this and later dates ask the
// series question like any date of the series; "Only this date" takes that
// date alone, "The whole series" every event of the series, and the
// calendar keeps every other byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "gui/month_window.h"
#include "gui/shown_occurrences.h"
#include "ical/write.h"
#include "store/load.h"
#include "store/tables.h"
#include "store/undo_history.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"
#include "support/zone_env.h"

using mobrin::Edate;
using mobrin::EventDataPtr;
using mobrin::Value;
using testsupport::entries_in;
using testsupport::press;
using testsupport::set_text;
using testsupport::stdout_lines;
using testsupport::use_settings;
using testsupport::when_dialog;
using V = std::vector<std::string>;

namespace {

const std::string EDIT = "Mobrin 3.0 - View/Edit Event";
const std::string SERIES = "Mobrin: repeating event";

const std::string HEAD = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Series//EN\r\n";
const std::string TAIL = "END:VCALENDAR\r\n";
// Mondays at noon in London from 3 March 2025, six times.
const std::string WEEKLY =
    "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20250101T090000Z\r\n"
    "DTSTART;TZID=Europe/London:20250303T120000\r\nDTEND;TZID=Europe/London:20250303T130000\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=6\r\nSUMMARY:Standup\r\nX-OTHER;X-P=1:kept\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\nEND:VEVENT\r\n";
// 10 March moved to Tuesday 11 March, 15:00.
const std::string MOVED =
    "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20250102T090000Z\r\n"
    "RECURRENCE-ID;TZID=Europe/London:20250310T120000\r\n"
    "DTSTART;TZID=Europe/London:20250311T150000\r\nDTEND;TZID=Europe/London:20250311T160000\r\n"
    "SUMMARY:Moved\r\nEND:VEVENT\r\n";
const std::string TRIP =
    "BEGIN:VEVENT\r\nUID:trip\r\nDTSTAMP:20250101T090000Z\r\nDTSTART;VALUE=DATE:20250312\r\n"
    "SUMMARY:Trip\r\nEND:VEVENT\r\n";
// From 24 March on, Tuesdays at 14:00.
const std::string TUESDAYS =
    "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20250103T090000Z\r\n"
    "RECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/London:20250324T120000\r\n"
    "DTSTART;TZID=Europe/London:20250325T140000\r\nDTEND;TZID=Europe/London:20250325T150000\r\n"
    "SUMMARY:Tuesdays\r\nEND:VEVENT\r\n";
const std::string CALENDAR = HEAD + WEEKLY + MOVED + TRIP + TUESDAYS + TAIL;

std::string weekly_with_exdate(const std::string& value) {
  std::string s = WEEKLY;
  s.insert(s.find("BEGIN:VALARM"), "EXDATE;TZID=Europe/London:" + value + "\r\n");
  return s;
}

class SeriesRemovalTest : public testsupport::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    zone.emplace("Europe/London");
    use_settings({{"expandrepeats", Value(true)},
                  {"spandays", Value(true)},
                  {"localzones", Value(true)},
                  {"showtimes", Value(true)}},
                 testsupport::dialog_settings());
  }
  void TearDown() override {
    DialogTest::TearDown();
    zone.reset();
  }
  static std::string calendar_file() { return ical::serialize(**mobrin::CalendarsTable.find("work.ics")); }
  // The record and entry of the first event of uid w1 in March's `day`.
  std::pair<EventDataPtr, std::string> w1_on(const mobrin::MonthWindowPtr& w, int day) {
    for (const auto& e : entries_in(frame_of(w, day))) {
      Edate shown;
      const EventDataPtr* r = w->record_for_entry(e, &shown);
      if (r && (*r)->uid == "w1") return {*r, e};
    }
    return {};
  }
  std::optional<testsupport::ZoneEnvironment> zone;
};

TEST_F(SeriesRemovalTest, EveryDateOfTheSeriesAsksAndTakesWhatWasChosen) {
  struct Case {
    int day;  // of March 2025
    const char* answer;
    std::string file;                        // as a save would write it after
    std::vector<std::pair<int, V>> cells;    // the days of the series and the trip
  };
  const V standup{"12:00 Standup"}, none{};
  const std::string moved_on =  // Tuesdays from the next Monday on, its changed lines last
      "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20250103T090000Z\r\nSUMMARY:Tuesdays\r\n"
      "RECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/London:20250331T120000\r\n"
      "DTSTART;TZID=Europe/London:20250401T140000\r\nDTEND;TZID=Europe/London:20250401T150000\r\n"
      "END:VEVENT\r\n";
  const Case cases[] = {
      {11, "Cancel", CALENDAR,
       {{3, standup}, {10, none}, {11, {"15:00 Moved"}}, {12, {"Trip"}}, {17, standup}, {24, none},
        {25, {"14:00 Tuesdays"}}}},
      // A moved date: gone, and its original date does not come back.
      {11, "Only this date", HEAD + weekly_with_exdate("20250310T120000") + TRIP + TUESDAYS + TAIL,
       {{3, standup}, {10, none}, {11, none}, {12, {"Trip"}}, {17, standup}, {25, {"14:00 Tuesdays"}}}},
      // The first date of a change of later dates: they stay changed.
      {25, "Only this date", HEAD + weekly_with_exdate("20250324T120000") + MOVED + TRIP + moved_on + TAIL,
       {{3, standup}, {11, {"15:00 Moved"}}, {17, standup}, {24, none}, {25, none}, {31, none}}},
      // Any date: the series and both overrides.
      {11, "The whole series", HEAD + TRIP + TAIL,
       {{3, none}, {11, none}, {12, {"Trip"}}, {17, none}, {25, none}}},
      {17, "The whole series", HEAD + TRIP + TAIL,
       {{3, none}, {11, none}, {12, {"Trip"}}, {17, none}, {25, none}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " on March " + std::to_string(c.day));
    mobrin::EventsTable.clear();
    mobrin::CalendarsTable.clear();
    mobrin::CalendarsDirty.clear();
    stdout_lines([] { mobrin::load_calendar_text("Calendars/work.ics", "work.ics", CALENDAR); });
    mobrin::forget_shown_occurrences();  // the view of the store loaded anew
    auto w = window_on("3/1/2025");
    const auto [record, entry] = w1_on(w, c.day);
    ASSERT_TRUE(record);
    std::string question;
    when_dialog(EDIT, [&](const std::string& d) {
      when_dialog(SERIES, [&](const std::string& q) {
        question = tk::Interp::current().call({q + ".msg", "cget", "-text"});
        press(q, c.answer);
      });
      press(d, "Delete");
      // Cancelled, the dialog stays open for another choice.
      if (tk::Interp::current().exists(d)) press(d, "Cancel");
    });
    stdout_lines([&] { w->onLeftClick_Event__Edit(Edate(3, c.day, 2025), record, entry); });
    char day[16];
    std::snprintf(day, sizeof day, "03/%02d/2025", c.day);
    EXPECT_NE(question.find(day), std::string::npos) << question;
    EXPECT_EQ(calendar_file(), c.file);
    EXPECT_EQ(dirty("work.ics"), c.file != CALENDAR);
    for (const auto& [d, want] : c.cells) EXPECT_EQ(texts(w, d), want) << "March " << d;
    EXPECT_TRUE(callback_errors.empty());
    mobrin::close_all_month_windows();
  }
}

// With the full form the question also offers "This and later dates": the
// series ends before the date, and the change of later dates goes with it;
// the date moved before it stays.
TEST_F(SeriesRemovalTest, ThisAndLaterDatesEndTheSeriesBeforeTheDate) {
  use_settings({{"expandrepeats", Value(true)},
                {"spandays", Value(true)},
                {"localzones", Value(true)},
                {"showtimes", Value(true)},
                {"fullform", Value(true)}},
               testsupport::dialog_settings());
  stdout_lines([] { mobrin::load_calendar_text("Calendars/work.ics", "work.ics", CALENDAR); });
  mobrin::forget_shown_occurrences();
  auto w = window_on("3/1/2025");
  const auto [record, entry] = w1_on(w, 17);
  ASSERT_TRUE(record);
  std::string question;
  when_dialog(EDIT, [&](const std::string& d) {
    when_dialog(SERIES, [&](const std::string& q) {
      question = tk::Interp::current().call({q + ".msg", "cget", "-text"});
      press(q, "This and later dates");
    });
    press(d, "Delete");
  });
  stdout_lines([&] { w->onLeftClick_Event__Edit(Edate(3, 17, 2025), record, entry); });
  EXPECT_NE(question.find("this and later dates"), std::string::npos) << question;
  const std::string file = calendar_file();
  EXPECT_NE(file.find("RRULE:FREQ=WEEKLY;UNTIL=20250317T115959Z\r\n"), std::string::npos) << file;
  EXPECT_EQ(file.find("Tuesdays"), std::string::npos) << file;
  EXPECT_NE(file.find("Moved"), std::string::npos) << file;
  for (const auto& [d, want] : std::vector<std::pair<int, V>>{
           {3, {"12:00 Standup"}}, {11, {"15:00 Moved"}}, {12, {"Trip"}}, {17, {}}, {24, {}}, {25, {}}, {31, {}}})
    EXPECT_EQ(texts(w, d), want) << "March " << d;
  EXPECT_TRUE(dirty("work.ics"));
  EXPECT_TRUE(callback_errors.empty());
}

// Update from the form opened on a date asks the same question: the form
// shows that date's times; Cancel keeps the form open and changes nothing;
// "This and later dates" moves that date and the later ones to the new
// time, and the earlier ones stay.
TEST_F(SeriesRemovalTest, UpdateOnADateAsksAndChangesTheDatesChosen) {
  use_settings({{"expandrepeats", Value(true)},
                {"spandays", Value(true)},
                {"localzones", Value(true)},
                {"showtimes", Value(true)},
                {"fullform", Value(true)},
                {"undo", Value(true)}},
               testsupport::dialog_settings());
  mobrin::undo_history() = mobrin::UndoHistory();
  const std::string calendar = HEAD + WEEKLY + MOVED + TRIP + TAIL;
  stdout_lines([&] { mobrin::load_calendar_text("Calendars/work.ics", "work.ics", calendar); });
  mobrin::forget_shown_occurrences();
  auto w = window_on("3/1/2025");
  const auto [record, entry] = w1_on(w, 17);
  ASSERT_TRUE(record);
  std::string shown_start, still_open;
  when_dialog(EDIT, [&](const std::string& d) {
    shown_start = tk::Interp::current().call({d + ".form.start.date", "get"}) + " " +
                  tk::Interp::current().call({d + ".form.start.time", "get"});
    set_text(d + ".form.start.time", "09:30");
    set_text(d + ".form.end.time", "10:30");
    when_dialog(SERIES, [&](const std::string& q) { press(q, "Cancel"); });
    press(d, "Update");
    still_open = tk::Interp::current().call({"winfo", "exists", d});
    EXPECT_EQ(calendar_file(), calendar);
    when_dialog(SERIES, [&](const std::string& q) { press(q, "This and later dates"); });
    press(d, "Update");
  });
  stdout_lines([&] { w->onLeftClick_Event__Edit(Edate(3, 17, 2025), record, entry); });
  EXPECT_EQ(shown_start, "2025-03-17 12:00");
  EXPECT_EQ(still_open, "1");
  const std::string file = calendar_file();
  EXPECT_NE(file.find("RRULE:FREQ=WEEKLY;UNTIL=20250317T115959Z\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("DTSTART;TZID=Europe/London:20250317T093000\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("RRULE:FREQ=WEEKLY;COUNT=4\r\n"), std::string::npos) << file;
  for (const auto& [d, want] : std::vector<std::pair<int, V>>{{3, {"12:00 Standup"}},
                                                              {11, {"15:00 Moved"}},
                                                              {17, {"09:30 Standup"}},
                                                              {24, {"09:30 Standup"}},
                                                              {31, {"09:30 Standup"}}})
    EXPECT_EQ(texts(w, d), want) << "March " << d;
  EXPECT_TRUE(dirty("work.ics"));
  // The whole change is one step: undone to the file's bytes, and redone.
  ASSERT_TRUE(mobrin::undo_history().undo());
  EXPECT_EQ(calendar_file(), calendar);
  ASSERT_TRUE(mobrin::undo_history().redo());
  EXPECT_EQ(calendar_file(), file);
  EXPECT_TRUE(callback_errors.empty());
  mobrin::close_all_month_windows();
  mobrin::undo_history().stop_recording();
  mobrin::undo_history() = mobrin::UndoHistory();
}

}  // namespace
