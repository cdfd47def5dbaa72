#pragma once
// A fixture for the event dialogs and click actions against the real Tk:
// dialog settings, calendars loaded from iCalendar text through the store's
// own load step, no copied event, a clear click guard, callback failures
// recorded instead of shown, and a watchdog that closes forgotten dialogs.
#include <memory>
#include <string>
#include <vector>

#include "gui/month_window.h"
#include "store/edate.h"
#include "store/event_data.h"
#include "support/gui_fixture.h"
#include "support/tk_env.h"

namespace testsupport {

// One event of a calendar written for a test.
struct TestEvent {
  std::string uid;
  std::string dtstart;  // yyyymmdd
  std::string summary;  // written with TEXT escapes
  std::string category;
  std::string description;
  std::string created = "20240101T080000";
};

// The text of a calendar holding `events`, each with a LOCATION property
// ("Room 7") that no dialog touches.
std::string calendar_text(const std::vector<TestEvent>& events);

// The dialog settings added to month_settings().
mobrin::Value::Mapping dialog_settings();

class DialogTest : public GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads a calendar into the tables as a start-up load would.
  void load(const std::string& name, const std::vector<TestEvent>& events);
  // The stored record with `uid` on `date`, or null.
  static mobrin::EventDataPtr stored(const mobrin::Edate& date, const std::string& uid);
  // A month window in "." (or a clone when `clone`), moved to `date` (m/d/yyyy).
  mobrin::MonthWindowPtr window_on(const std::string& date, bool clone = false);
  static const std::string& frame_of(const mobrin::MonthWindowPtr& w, int day);
  static const std::string& label_of(const mobrin::MonthWindowPtr& w, int day);
  // Texts of a day cell's entries, top to bottom.
  static std::vector<std::string> texts(const mobrin::MonthWindowPtr& w, int day);
  static std::string entry_of(const mobrin::MonthWindowPtr& w, const mobrin::EventDataPtr& r);
  // The text of the calendar's event with `uid` as a save would write it.
  static std::string written_event(const std::string& calendar, const std::string& uid);
  static bool dirty(const std::string& calendar);

  std::vector<std::string> callback_errors;

 private:
  std::unique_ptr<CallbackErrorReporterScope> reporting_;
};

}  // namespace testsupport
