/*
 * Puts the program's calendar tables and windows into a known state for dialog tests and reads
 * back the results. Test events become iCalendar text, which the program's own loader takes in,
 * and a month window is then created on a chosen date. Results can be read in three places: the
 * widgets of a day, the events table, and the calendar as serialized text. Setup and teardown also
 * reset state that is global to the process, so that tests do not affect each other through it.
 */
#include "support/dialog_fixture.h"

#include "gui/click_state.h"
#include "gui/tk/command.h"
#include "ical/write.h"
#include "store/identifiers.h"
#include "store/load.h"
#include "store/tables.h"
#include "support/dialog_driver.h"

namespace testsupport {

using mobrin::Value;

// Values go in as they are, neither escaped nor folded, so dtstart must look like 20240131 and a
// comma in a summary must already be escaped. Description and category lines appear only when they
// are not empty.
std::string calendar_text(const std::vector<TestEvent>& events) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Dialogs//EN\r\n";
  for (const auto& e : events) {
    text += "BEGIN:VEVENT\r\nUID:" + e.uid + "\r\nDTSTAMP:20240101T090000\r\nCREATED:" + e.created +
            "\r\nDTSTART;VALUE=DATE:" + e.dtstart + "\r\nSUMMARY:" + e.summary + "\r\n";
    if (!e.description.empty()) text += "DESCRIPTION:" + e.description + "\r\n";
    if (!e.category.empty()) text += "CATEGORIES:" + e.category + "\r\n";
    text += "LOCATION:Room 7\r\nEND:VEVENT\r\n";
  }
  return text + "END:VCALENDAR\r\n";
}

Value::Mapping dialog_settings() {
  Value::Mapping m = month_settings();
  auto font = [](int size) {
    return Value(Value::Sequence{Value("DejaVu Sans"), Value(size), Value("normal")});
  };
  // These are appended without a look for an existing key, whereas the loop below only replaces
  // values of keys that month_settings supplies.
  m.emplace_back("eventdialogbg", Value("#e4e8ee"));
  m.emplace_back("eventdialoginpbg", Value("white"));
  m.emplace_back("eventdialogfg", Value("#1f2933"));
  m.emplace_back("eventdialogfont", font(10));
  m.emplace_back("eventdialogtextheight", Value(6));
  m.emplace_back("eventdialogtextwidth", Value(50));
  for (auto& [key, value] : m) {
    if (key == "category_colors")
      value = Value(Value::Mapping{{"work", Value("lightblue")},
                                   {"Birthday", Value("pink")},
                                   {"holiday", Value(Value::Sequence{Value("darkgreen"), Value("white")})}});
    if (key == "calendar_colors") value = Value(Value::Mapping{{"home.ics", Value("khaki")}});
  }
  return m;
}

void DialogTest::SetUp() {
  GuiTest::SetUp();
  use_settings({}, dialog_settings());
  // These globals outlive a single test, so a copied event or dialog flag left by the one before
  // is cleared.
  mobrin::CopiedEvent.reset();
  mobrin::modal_dialog_open = false;
  mobrin::forget_uids_in_use();
  reporting_ = std::make_unique<CallbackErrorReporterScope>(
      [this](const std::string& what) { callback_errors.push_back(what); });
  arm_dialog_watchdog();
}

void DialogTest::TearDown() {
  // The reporter's callback holds `this`, so it is dropped first, while the fixture is still
  // whole.
  reporting_.reset();
  mobrin::CopiedEvent.reset();
  GuiTest::TearDown();
}

void DialogTest::load(const std::string& name, const std::vector<TestEvent>& events) {
  stdout_lines([&] { mobrin::load_calendar_text("Calendars/" + name, name, calendar_text(events)); });
}

mobrin::EventDataPtr DialogTest::stored(const mobrin::Edate& date, const std::string& uid) {
  // A missing day and a missing uid both give a null pointer.
  const auto day = mobrin::EventsTable.find(date);
  if (day == mobrin::EventsTable.end()) return nullptr;
  const mobrin::EventDataPtr* found = day->second.find(uid);
  return found ? *found : nullptr;
}

mobrin::MonthWindowPtr DialogTest::window_on(const std::string& date, bool clone) {
  mobrin::MonthWindowPtr w;
  stdout_lines([&] {
    if (clone) {
      const std::string top = in().new_path(".", "clone");
      in().call({"toplevel", top});
      w = mobrin::MonthWindowClone::create(top, nullptr);
    } else {
      w = mobrin::MonthWindow::create(".");
    }
    w->onGoToDate(date);
    // Lets Tk handle pending events, so that the widgets are laid out before a test clicks them.
    in().update();
  });
  return w;
}

// The reference points into the window's daywidgets and holds only as long as that entry does.
const std::string& DialogTest::frame_of(const mobrin::MonthWindowPtr& w, int day) {
  return w->daywidgets.at(w->viewdate.day_to_index(day)).frame;
}

const std::string& DialogTest::label_of(const mobrin::MonthWindowPtr& w, int day) {
  return w->daywidgets.at(w->viewdate.day_to_index(day)).label;
}

std::vector<std::string> DialogTest::texts(const mobrin::MonthWindowPtr& w, int day) {
  std::vector<std::string> out;
  for (const auto& e : entries_in(frame_of(w, day))) out.push_back(entry_text(e));
  return out;
}

std::string DialogTest::entry_of(const mobrin::MonthWindowPtr& w, const mobrin::EventDataPtr& r) {
  return w->entry_for(*r);
}

std::string DialogTest::written_event(const std::string& calendar, const std::string& uid) {
  const ical::ComponentPtr* cal = mobrin::CalendarsTable.find(calendar);
  if (!cal) return "";
  std::string text = ical::serialize(**cal);
  // Unfolded, so that a test can look for whole property lines.
  for (std::size_t at; (at = text.find("\r\n ")) != std::string::npos;) text.erase(at, 3);
  // The line end is part of the search, so a uid of a1 does not match a10.
  const std::size_t at = text.find("UID:" + uid + "\r\n");
  if (at == std::string::npos) return "";
  const std::size_t begin = text.rfind("BEGIN:VEVENT", at);
  const std::size_t end = text.find("END:VEVENT", at);
  // The text runs from BEGIN:VEVENT up to, but without, END:VEVENT.
  return text.substr(begin, end - begin);
}

// A calendar that has no flag counts as not dirty.
bool DialogTest::dirty(const std::string& calendar) {
  const bool* flag = mobrin::CalendarsDirty.find(calendar);
  return flag && *flag;
}

}  // namespace testsupport
