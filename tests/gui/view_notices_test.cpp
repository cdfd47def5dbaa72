// What the occurrence view cannot show is told in the main window, never by
// a popup per event: a line naming how many events in which calendars,
// which opens one list of a fixed height. Against the real Tk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "gui/month_window.h"
#include "gui/view_notices_line.h"
#include "store/load.h"
#include "store/view_notices.h"
#include "support/dialog_fixture.h"
#include "support/zone_env.h"

using mobrin::Value;
using testsupport::stdout_lines;
using testsupport::use_settings;

namespace {

// `start` is joined directly to DTSTART and so must bring its own separator: ":20261214T090000",
// or ";TZID=Zone:20261210T090000" with a zone. An empty `start` or `rule` leaves that line out
// altogether.
std::string event(const std::string& uid, const std::string& start, const std::string& rule,
                  const std::string& summary) {
  std::string text = "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20250101T090000Z\r\n";
  if (!start.empty()) text += "DTSTART" + start + "\r\n";
  if (!rule.empty()) text += "RRULE:" + rule + "\r\n";
  return text + "SUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

std::string calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Notices//EN\r\n" + events + "END:VCALENDAR\r\n";
}

class ViewNoticesTest : public testsupport::DialogTest {
 protected:
  // Notices are kept by calendar key outside any window, so those of another test would be added
  // to the counts here. They are forgotten before and after each test.
  void SetUp() override {
    DialogTest::SetUp();
    zone.emplace("Europe/London");
    use_settings({{"expandrepeats", Value(true)},
                  {"spandays", Value(true)},
                  {"localzones", Value(true)},
                  {"showtimes", Value(true)}},
                 testsupport::dialog_settings());
    for (const char* key : {"work.ics", "home.ics"}) mobrin::forget_view_notices(key);
  }
  void TearDown() override {
    DialogTest::TearDown();
    for (const char* key : {"work.ics", "home.ics"}) mobrin::forget_view_notices(key);
    zone.reset();
  }
  // Takes a whole calendar as text, so that a test can hold rules and zones that cannot be read.
  // `key` is the name by which notices are later reported and forgotten.
  void load(const std::string& key, const std::string& text) {
    stdout_lines([&] { mobrin::load_calendar_text("Calendars/" + key, key, text); });
  }
  // Tk names the geometry manager of a widget, and gives an empty text for one that is not packed
  // or otherwise managed.
  bool line_shown() { return in().call({"winfo", "manager", ".viewnotices_line"}) == "pack"; }
  // Optional, so that the zone is set in SetUp and given up in TearDown, after the base class has
  // finished, and not when the fixture is constructed.
  std::optional<testsupport::ZoneEnvironment> zone;
};

TEST_F(ViewNoticesTest, OneLineNamesWhatCannotBeShownAndOpensTheList) {
  // Four of the five events have something wrong, each in its own way: a frequency that does not
  // exist, a rule asking for 31 February that can never match, no start, and an unknown zone.
  // Three are in work.ics and one in home.ics, which gives the line its "4 events in 2 calendars".
  load("work.ics", calendar(event("ok", ":20261214T090000", "", "Review") +
                            event("fort", ":20261202T090000", "FREQ=FORTNIGHTLY", "Planning") +
                            event("never", ":20261201T080000", "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=31", "Bomb") +
                            event("nostart", "", "", "Reply without a start")));
  load("home.ics", calendar(event("zone", ";TZID=Nowhere/Atlantis:20261210T090000", "", "Swim")));
  auto w = window_on("12/1/2026");
  ASSERT_TRUE(line_shown());
  EXPECT_EQ(testsupport::option(".viewnotices_line", "-text"),
            "4 events in 2 calendars could not be shown completely (click for the list)");
  // What can be shown is: each event on its start.
  EXPECT_EQ(texts(w, 14), std::vector<std::string>{"09:00 Review"});
  EXPECT_EQ(texts(w, 2), std::vector<std::string>{"09:00 Planning"});

  in().call({".viewnotices_line", "invoke"});
  in().update();
  ASSERT_EQ(in().call({"winfo", "exists", ".viewnotices"}), "1");
  EXPECT_EQ(in().call({"wm", "title", ".viewnotices"}), "Mobrin: Not Shown Completely");
  std::string items;
  const int size = std::stoi(in().call({".viewnotices.list", "size"}));
  EXPECT_EQ(size, 4);
  // The rows are joined into one text, so the checks below do not depend on their order.
  for (int i = 0; i < size; ++i) items += in().call({".viewnotices.list", "get", std::to_string(i)}) + "\n";
  for (const char* part : {"work.ics: event \"Planning\": repeat rule \"FREQ=FORTNIGHTLY\" cannot be read",
                           "work.ics: event \"Bomb\": repeat rule", "has no DTSTART; it is not shown",
                           "home.ics: unknown time zone \"Nowhere/Atlantis\""})
    EXPECT_NE(items.find(part), std::string::npos) << part << " in " << items;
  // Return closes it, as its default button.
  in().call({"focus", "-force", ".viewnotices.list"});
  // The focus has to arrive before the key is generated, since Tk sends key events to the window
  // that has the focus.
  in().update();
  in().call({"event", "generate", ".viewnotices.list", "<Return>"});
  in().update();
  EXPECT_EQ(in().call({"winfo", "exists", ".viewnotices"}), "0");

  // Paging on asks again: the same notices, no second line of them.
  w->onNextMonthButton();
  in().update();
  EXPECT_EQ(mobrin::view_notices().size(), 4u);
  // A calendar read again forgets its notices; with none left the line goes.
  mobrin::forget_view_notices("work.ics");
  mobrin::forget_view_notices("home.ics");
  // December is where these events start, yet showing it again must not bring the forgotten
  // notices back.
  w->onPrevMonthButton();
  in().update();
  EXPECT_FALSE(line_shown());
}

TEST_F(ViewNoticesTest, ThousandsOfNoticesKeepTheListOnTheScreen) {
  std::string events;
  // Each event has its own UID, rule and summary, so no two notices are alike and all 400 must be
  // counted.
  for (int i = 0; i < 400; ++i)
    events += event("f" + std::to_string(i), ":20261202T090000", "FREQ=FORTNIGHTLY;X=" + std::to_string(i),
                    "Bad " + std::to_string(i));
  load("work.ics", calendar(events));
  window_on("12/1/2026");
  ASSERT_TRUE(line_shown());
  // With a single calendar the line gives its name, where the test above has the number of
  // calendars.
  EXPECT_EQ(testsupport::option(".viewnotices_line", "-text"),
            "400 events in work.ics could not be shown completely (click for the list)");
  mobrin::open_view_notices_window();
  in().update();
  EXPECT_EQ(in().call({".viewnotices.list", "size"}), "400");
  // The sizes are read after the update above, because Tk lays a window out in its event loop and
  // a new one has no real height before that.
  const int screen = std::stoi(in().call({"winfo", "screenheight", ".viewnotices"}));
  const int top = std::stoi(in().call({"winfo", "rooty", ".viewnotices"}));
  const int height = std::stoi(in().call({"winfo", "height", ".viewnotices"}));
  // Both edges are checked: a window taller than the screen could pass one of them by hanging over
  // the other.
  EXPECT_GE(top, 0);
  EXPECT_LE(top + height, screen);
  // The list was opened directly and not closed by a key, so it is destroyed here.
  in().call({"destroy", ".viewnotices"});
}

}  // namespace
