// The month window over the occurrence view against the real Tk: repeats
// and spans in the cells with their start times, an in-place edit that
// never saves the time, removing one date of a series or the whole series,
// and crowded days that build only the entries their cells show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

#include "gui/click_state.h"
#include "gui/month_window.h"
#include "gui/series_question.h"
#include "gui/shown_occurrences.h"
#include "ical/write.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/tables.h"
#include "store/view_settings.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"
#include "support/zone_env.h"

using mobrin::Edate;
using mobrin::EventDataPtr;
using mobrin::Value;
using testsupport::entries_in;
using testsupport::find_widget;
using testsupport::left_click;
using testsupport::pick_menu;
using testsupport::press;
using testsupport::stdout_lines;
using testsupport::use_settings;
using testsupport::when_dialog;
using V = std::vector<std::string>;

namespace {

const std::string EDIT = "Mobrin 3.0 - View/Edit Event";
const std::string ACTIONS = "Mobrin 3.0 - Event Actions";
const std::string SELECT = "Mobrin 3.0 - Select Event";
const std::string SERIES = "Mobrin: repeating event";

// A weekly meeting written in London time with a folded description, a
// property of another program and an alarm, beside a two-day trip.
const std::string CALENDAR =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Test//Occurrences//EN\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:weekly-1\r\n"
    "DTSTAMP:20250101T090000Z\r\n"
    "DTSTART;TZID=Europe/London:20250303T120000\r\n"
    "DTEND;TZID=Europe/London:20250303T130000\r\n"
    "RRULE:FREQ=WEEKLY;BYDAY=MO\r\n"
    "SUMMARY:Standup\r\n"
    "DESCRIPTION:A description long enough to be folded by the program that wrot\r\n"
    " e it\\, kept as it was\r\n"
    "X-OTHER-PROGRAM;X-PARAM=1:kept\r\n"
    "BEGIN:VALARM\r\n"
    "ACTION:DISPLAY\r\n"
    "TRIGGER:-PT10M\r\n"
    "END:VALARM\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:trip-1\r\n"
    "DTSTAMP:20250101T090000Z\r\n"
    "DTSTART;VALUE=DATE:20250312\r\n"
    "DTEND;VALUE=DATE:20250314\r\n"
    "SUMMARY:Trip\r\n"
    "END:VEVENT\r\n"
    "END:VCALENDAR\r\n";

const Edate MONDAYS[] = {Edate(3, 3, 2025), Edate(3, 10, 2025), Edate(3, 17, 2025),
                         Edate(3, 24, 2025), Edate(3, 31, 2025)};

class OccurrenceViewTest : public testsupport::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The computer's zone is London's, whatever the test machine's is.
    zone.emplace("Europe/London");
    view(true);
    stdout_lines([] { mobrin::load_calendar_text("Calendars/work.ics", "work.ics", CALENDAR); });
    series = stored(Edate(3, 3, 2025), "weekly-1");
    ASSERT_TRUE(series);
  }
  void TearDown() override {
    DialogTest::TearDown();
    zone.reset();
  }
  void view(bool on, Value::Mapping more = {}) {
    Value::Mapping changes{{"expandrepeats", Value(on)},
                           {"spandays", Value(on)},
                           {"localzones", Value(on)},
                           {"showtimes", Value(on)}};
    for (auto& item : more) changes.push_back(item);
    use_settings(changes, testsupport::dialog_settings());
  }
  static std::string calendar_file() {
    return ical::serialize(**mobrin::CalendarsTable.find("work.ics"));
  }
  // The cell's first entry showing the series on `date`.
  std::string series_entry(const mobrin::MonthWindowPtr& w, const Edate& date) {
    for (const auto& e : entries_in(frame_of(w, date.day))) {
      Edate shown;
      const EventDataPtr* r = w->record_for_entry(e, &shown);
      if (r && *r == series) return e;
    }
    return "";
  }
  EventDataPtr series;
  std::optional<testsupport::ZoneEnvironment> zone;
};

TEST_F(OccurrenceViewTest, RepeatsAndSpansShowOnEveryDayWithTheirTimes) {
  struct Case {
    bool on;
    std::vector<std::pair<int, V>> days;  // every other day of March is empty
  };
  const Case cases[] = {
      {true,
       {{3, {"12:00 Standup"}}, {10, {"12:00 Standup"}}, {12, {"Trip"}}, {13, {"Trip"}},
        {17, {"12:00 Standup"}}, {24, {"12:00 Standup"}}, {31, {"12:00 Standup"}}}},
      // Off: each event once, on its DTSTART date as written, no time.
      {false, {{3, {"Standup"}}, {12, {"Trip"}}}},
  };
  for (const Case& c : cases) {
    view(c.on);
    auto w = window_on("3/1/2025");
    for (int day = 1; day <= 31; ++day) {
      V want;
      for (const auto& [d, texts] : c.days)
        if (d == day) want = texts;
      EXPECT_EQ(texts(w, day), want) << "settings " << c.on << ", March " << day;
    }
    mobrin::close_all_month_windows();
  }
}

// Start-up works out the month the main window opens on while it builds the
// window, on another thread: a question for that month gets what the window would have
// asked for itself, later questions go to the index made with it, and a
// change of the store or of the settings after it is seen.
TEST_F(OccurrenceViewTest, AMonthPreparedOnAnotherThreadAnswersAsAskedThen) {
  const Edate first(3, 1, 2025), last(3, 31, 2025);
  auto shown = [](const std::vector<mobrin::DayOccurrences>& days) {
    V out;
    for (const auto& day : days)
      for (const auto& o : day.occurrences)
        out.push_back(day.date.as_string() + " " + mobrin::shown_prefix(o, true) + o.record->summary);
    return out;
  };
  const V asked = shown(mobrin::OccurrenceIndex(mobrin::view_settings()).days(first, last));
  ASSERT_EQ(asked.size(), 7u);  // five Mondays, two days of the trip
  const V march_10 = shown(mobrin::OccurrenceIndex(mobrin::view_settings()).days(MONDAYS[1], MONDAYS[1]));

  mobrin::forget_shown_occurrences();
  mobrin::prepare_shown_occurrences(first, last);
  EXPECT_EQ(shown(mobrin::shown_days(first, last)), asked);
  EXPECT_EQ(shown(mobrin::shown_days(MONDAYS[1], MONDAYS[1])), march_10);
  EXPECT_EQ(shown(mobrin::shown_days(first, last)), asked);  // the prepared answer served once, then the index
  mobrin::prepare_shown_occurrences(first, last);  // the index kept serves: nothing to make
  EXPECT_EQ(shown(mobrin::shown_days(first, last)), asked);

  mobrin::forget_shown_occurrences();
  mobrin::prepare_shown_occurrences(first, last);
  auto w = window_on("3/1/2025");
  for (const Edate& monday : MONDAYS) EXPECT_EQ(texts(w, monday.day), V{"12:00 Standup"});
  mobrin::close_all_month_windows();

  // Forgetting waits for the thread, so the store may change after it.
  mobrin::forget_shown_occurrences();
  mobrin::prepare_shown_occurrences(first, last);
  mobrin::forget_shown_occurrences();
  stdout_lines([&] { mobrin::delete_event_data(MONDAYS[0], series); });
  EXPECT_EQ(shown(mobrin::shown_days(first, last)), (V{"03/12/2025 Trip", "03/13/2025 Trip"}));

  // Settings read otherwise at the question: its answer is not the prepared one.
  mobrin::forget_shown_occurrences();
  mobrin::prepare_shown_occurrences(first, last);
  mobrin::shown_settings();  // the prepared index taken
  view(false);
  EXPECT_EQ(shown(mobrin::shown_days(first, last)), V{"03/12/2025 Trip"});
}

TEST_F(OccurrenceViewTest, ReturnSavesTheSummaryWithoutTheShownTime) {
  auto w = window_on("3/1/2025");
  struct Case {
    const char* typed;
    const char* summary;
  };
  const Case cases[] = {
      {"12:00 Standup call", "Standup call"},  // text added after the time
      {"09:15 Planning", "Planning"},          // the time itself typed over
      {"Review", "Review"},                    // the time removed by hand
  };
  for (const Case& c : cases) {
    const std::string entry = series_entry(w, MONDAYS[1]);
    ASSERT_FALSE(entry.empty());
    testsupport::set_text(entry, c.typed);
    stdout_lines([&] { w->onReturn_Event__Update(entry, series); });
    EXPECT_EQ(series->summary, c.summary);
    EXPECT_NE(written_event("work.ics", "weekly-1").find(std::string("SUMMARY:") + c.summary + "\r\n"),
              std::string::npos);
    // Every date of the series shows the new summary after its time.
    for (const Edate& monday : MONDAYS)
      EXPECT_EQ(texts(w, monday.day), V{std::string("12:00 ") + c.summary}) << c.typed;
  }
}

TEST_F(OccurrenceViewTest, ViewEditOfOneDateSaysSoAndUpdatesTheSeries) {
  auto w = window_on("3/1/2025");
  std::string note;
  when_dialog(EDIT, [&](const std::string& d) {
    note = tk::Interp::current().call({d + ".form.repeats", "cget", "-text"});
    testsupport::set_text(d + ".form.summary", "Weekly standup");
    press(d, "Update");
  });
  stdout_lines([&] { w->onLeftClick_Event__Edit(MONDAYS[2], series, series_entry(w, MONDAYS[2])); });
  EXPECT_NE(note.find("repeats"), std::string::npos) << note;
  EXPECT_NE(note.find(MONDAYS[2].as_string()), std::string::npos) << note;
  EXPECT_EQ(series->summary, "Weekly standup");
  for (const Edate& monday : MONDAYS) EXPECT_EQ(texts(w, monday.day), V{"12:00 Weekly standup"});
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(OccurrenceViewTest, OnlyThisDateAddsAnExdateAndKeepsEveryOtherByte) {
  ASSERT_EQ(calendar_file(), CALENDAR);  // what a save would write before the change
  auto w = window_on("3/1/2025");
  std::string question;
  when_dialog(EDIT, [&](const std::string& d) {
    when_dialog(SERIES, [&](const std::string& q) {
      question = tk::Interp::current().call({q + ".msg", "cget", "-text"});
      press(q, "Only this date");
    });
    press(d, "Delete");
  });
  stdout_lines([&] { w->onLeftClick_Event__Edit(MONDAYS[1], series, series_entry(w, MONDAYS[1])); });
  EXPECT_NE(question.find("03/10/2025"), std::string::npos) << question;
  // The EXDATE in DTSTART's form (same TZID, same wall time), after the
  // event's properties; every other byte as loaded.
  std::string want = CALENDAR;
  want.insert(want.find("BEGIN:VALARM"), "EXDATE;TZID=Europe/London:20250310T120000\r\n");
  EXPECT_EQ(calendar_file(), want);
  EXPECT_TRUE(dirty("work.ics"));
  EXPECT_TRUE(texts(w, 10).empty());
  for (const Edate& monday : {MONDAYS[0], MONDAYS[2], MONDAYS[3], MONDAYS[4]})
    EXPECT_EQ(texts(w, monday.day), V{"12:00 Standup"});
  EXPECT_EQ(stored(MONDAYS[0], "weekly-1"), series);  // the series stays stored
}

TEST_F(OccurrenceViewTest, CutAsksAndTheWholeSeriesOrNothingGoes) {
  struct Case {
    const char* answer;
    bool removed;
  };
  // Cancel first: the whole series is gone after the second.
  const Case cases[] = {{"Cancel", false}, {"The whole series", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    mobrin::CopiedEvent.reset();
    auto w = window_on("3/1/2025");
    when_dialog(ACTIONS, [&](const std::string& d) {
      when_dialog(SERIES, [&](const std::string& q) { press(q, c.answer); });
      pick_menu(d + ".action", "Cut");
    });
    stdout_lines([&] {
      w->onRightClick_Event__CutCopy(50, 50, MONDAYS[3], series, series_entry(w, MONDAYS[3]));
    });
    if (c.removed) {
      EXPECT_EQ(calendar_file().find("weekly-1"), std::string::npos);
      EXPECT_FALSE(stored(MONDAYS[0], "weekly-1"));
      for (const Edate& monday : MONDAYS) EXPECT_TRUE(texts(w, monday.day).empty());
      EXPECT_EQ(mobrin::CopiedEvent, series);  // pasted later as a new single event
      EXPECT_EQ(texts(w, 12), V{"Trip"});
    } else {
      EXPECT_EQ(calendar_file(), CALENDAR);
      EXPECT_FALSE(dirty("work.ics"));
      EXPECT_FALSE(mobrin::CopiedEvent);
      for (const Edate& monday : MONDAYS) EXPECT_EQ(texts(w, monday.day), V{"12:00 Standup"});
    }
    EXPECT_FALSE(mobrin::modal_dialog_open);
    mobrin::close_all_month_windows();
  }
}

// Records of a crowded day, each with the smallest event component.
void crowd(const Edate& date, int count) {
  auto calendar = std::make_shared<ical::Component>("VCALENDAR");
  mobrin::CalendarsTable.set("crowd.ics", calendar);
  auto& day = mobrin::EventsTable[date];
  for (int i = 0; i < count; ++i) {
    auto record = std::make_shared<mobrin::EventData>();
    record->uid = "c" + std::to_string(i);
    record->calendar = "crowd.ics";
    record->summary = "Event " + std::to_string(i);
    record->orderby = date;
    record->veventobj = std::make_shared<ical::Component>("VEVENT");
    record->veventobj->add(ical::Property("UID", "", record->uid));
    record->veventobj->add(ical::Property("DTSTART", "VALUE=DATE", "20250305"));
    calendar->add_child(record->veventobj);
    day.append_new(record->uid, record);
  }
}

int height_of(const std::string& widget, const char* which = "height") {
  return std::stoi(tk::Interp::current().call({"winfo", which, widget}));
}

TEST_F(OccurrenceViewTest, CrowdedCellsBuildOnlyWhatTheyShowAndOpenTheDayList) {
  const Edate day(3, 5, 2025);
  for (const int count : {30, 200000}) {
    SCOPED_TRACE(count);
    mobrin::EventsTable.erase(day);
    crowd(day, count);
    mobrin::forget_shown_occurrences();
    view(false, {{"initwinsize", Value("800x600")}});
    auto w = window_on("3/1/2025");
    const std::string frame = frame_of(w, 5);
    const auto entries = entries_in(frame);
    const std::string more = w->more_line(frame);
    ASSERT_FALSE(more.empty());
    EXPECT_LT(entries.size(), 20u);
    EXPECT_EQ(w->entry_count(), entries.size() + 2);  // the series' first date, the trip
    EXPECT_EQ(tk::Interp::current().call({more, "cget", "-text"}),
              "+" + std::to_string(count - static_cast<int>(entries.size())) + " more");
    // What was built stands whole in the cell: the number, the entries, the line.
    int used = height_of(label_of(w, 5), "reqheight") + height_of(more, "reqheight");
    for (const auto& e : entries) used += height_of(e, "reqheight");
    EXPECT_LE(used, height_of(frame));
    EXPECT_GE(used + height_of(entries.front(), "reqheight"), height_of(frame) - 8)
        << "the cell has room for another entry";
    if (count == 30) {
      std::size_t items = 0;
      when_dialog(SELECT, [&](const std::string& d) {
        items = std::stoul(tk::Interp::current().call({find_widget(d, "Listbox", ""), "size"}));
        press(d, "Cancel");
      });
      stdout_lines([&] { left_click(more); });
      EXPECT_EQ(items, 30u);
    }
    mobrin::close_all_month_windows();
  }
}

}  // namespace
