// The Calendars window against the real Tk: making a calendar (and the names
// it refuses), its colour through Tk's colour chooser, hiding and showing,
// renaming, and its list following the store.
#include "gui/calendars_window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "find/event_search.h"
#include "gui/add_event_dialog.h"
#include "gui/calendars_transfer.h"
#include "gui/folder_watch.h"
#include "gui/month_window.h"
#include "gui/shown_occurrences.h"
#include "gui/tk/command.h"
#include "gui/window_updates.h"
#include "store/edit.h"
#include "store/file_io.h"
#include "store/calendar_properties.h"
#include "store/hidden_calendars.h"
#include "store/load.h"
#include "store/save.h"
#include "store/tables.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"
#include "support/files.h"
#include "support/caldav_server.h"
#include "support/program_run.h"

namespace fs = std::filesystem;
using mobrin::CalendarsWindow;
using mobrin::Edate;
using mobrin::Value;
using testsupport::press;
using testsupport::SeenBox;
using testsupport::set_text;
using testsupport::slurp;
using testsupport::spit;
using testsupport::stdout_lines;
using testsupport::when_dialog;
using V = std::vector<std::string>;

namespace {

const std::string NEW = "Mobrin: New calendar";
const std::string RENAME = "Mobrin: Rename calendar";

std::string call(tk::Words words) { return tk::Interp::current().call(words); }
std::string cget(const std::string& w, const char* option) { return call({w, "cget", option}); }

std::string event(const std::string& uid, const std::string& day, const std::string& summary) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART;VALUE=DATE:" + day +
         "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}
std::string calendar(const std::string& head, const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\n" + head + events + "END:VCALENDAR\r\n";
}

// Calendars in a folder of their own, loaded as at start-up, the Calendars
// window on, and the hidden ones kept in the test's folder.
class CalendarsWindowTest : public testsupport::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    fs::create_directory(tmp.path() / "Calendars");
    testsupport::use_settings(
        {{"calendarswindow", Value(true)},
         {"icspath", Value((tmp.path() / "Calendars").string())},
         {"maxbackups", Value(5)}},
        testsupport::dialog_settings());
    spit(tmp.path() / "Calendars" / "Work.ics",
         calendar("", event("w1", "20250312", "Standup") + event("w2", "20250314", "Review")));
    spit(tmp.path() / "Calendars" / "Home.ics", calendar("X-WR-CALNAME:At home\r\n", event("h1", "20250312", "Piano")));
    reload();
  }
  void TearDown() override {
    mobrin::load_hidden_calendars("");
    DialogTest::TearDown();
  }
  // The store as a new start reads it.
  void reload() {
    mobrin::CalendarsTable.clear();
    mobrin::CalendarsDirty.clear();
    mobrin::EventsTable.clear();
    stdout_lines([] { ASSERT_TRUE(mobrin::parse_ics_files().empty()); });
    mobrin::start_hidden_calendars(tmp.path().string());
  }
  std::shared_ptr<CalendarsWindow> open() {
    auto w = CalendarsWindow::open();
    tk::Interp::current().update();
    return w;
  }
  // Summaries shown in the window's cell of 12 March 2025.
  V shown_on_12th(const mobrin::MonthWindowPtr& w) { return texts(w, 12); }
  // Calendars of Find's matches for "e" in every field... of every event.
  V found_calendars() {
    V out;
    for (const auto& m : mobrin::search_events("", mobrin::FindMode::All, {})) out.push_back(m.calendar);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
  fs::path file(const std::string& name) const { return tmp.path() / "Calendars" / name; }

  testsupport::TempDir tmp;
};

TEST_F(CalendarsWindowTest, ButtonAndControlLOpenOneWindowOnlyWithTheSetting) {
  auto month = window_on("3/1/2025");
  ASSERT_TRUE(tk::Interp::current().exists(".topbar.calendars"));
  call({".topbar.calendars", "invoke"});
  const std::string title = "Mobrin: Calendars";
  const std::string top = testsupport::find_toplevel(title);
  ASSERT_FALSE(top.empty());
  call({"focus", "-force", "."});
  call({"event", "generate", ".", "<Control-l>"});
  tk::Interp::current().update();
  EXPECT_EQ(testsupport::find_toplevel(title), top) << "a second press raises the same window";
  V titled;
  for (const auto& t : testsupport::all_toplevels())
    if (call({"wm", "title", t}) == title) titled.push_back(t);
  EXPECT_EQ(titled.size(), 1u);

  // Rows: load order, the shown name, counts, all shown, a colour each.
  auto w = CalendarsWindow::current();
  ASSERT_TRUE(w);
  EXPECT_EQ(cget(w->row_widget("Work.ics", "name"), "-text"), "Work");
  EXPECT_EQ(cget(w->row_widget("Home.ics", "name"), "-text"), "At home");
  EXPECT_EQ(cget(w->row_widget("Work.ics", "count"), "-text"), "2 events");
  EXPECT_EQ(cget(w->row_widget("Home.ics", "count"), "-text"), "1 event");
  const std::string work_bg = testsupport::rgb(cget(w->row_widget("Work.ics", "swatch"), "-background"));
  const std::string home_bg = testsupport::rgb(cget(w->row_widget("Home.ics", "swatch"), "-background"));
  EXPECT_NE(work_bg, testsupport::rgb("white"));
  EXPECT_NE(home_bg, work_bg) << "uncoloured calendars get distinct colours";
  // And the events show in them: never white on white.
  const std::string entry = entry_of(month, stored(Edate(3, 12, 2025), "w1"));
  EXPECT_EQ(testsupport::rgb(cget(entry, "-background")), work_bg);
  month.reset();
  mobrin::close_all_month_windows();
  call({"destroy", top});

  // Without the setting: no button, no key.
  testsupport::use_settings({}, testsupport::dialog_settings());
  auto plain = window_on("3/1/2025");
  EXPECT_FALSE(tk::Interp::current().exists(".topbar.calendars"));
  call({"focus", "-force", "."});
  call({"event", "generate", ".", "<Control-l>"});
  tk::Interp::current().update();
  EXPECT_EQ(testsupport::find_toplevel(title), "");
  EXPECT_EQ(testsupport::rgb(cget(entry_of(plain, stored(Edate(3, 12, 2025), "w1")), "-background")),
            testsupport::rgb("white"));
}

TEST_F(CalendarsWindowTest, NewRefusesBadNamesThenMakesAValidCalendarShownEverywhere) {
  auto month = window_on("3/1/2025");
  auto w = open();
  auto seen = std::make_shared<std::vector<SeenBox>>();
  const V refused = {"", "a/b", ".dot", "Work", "At home"};
  // Each refused name gets an error box over the dialog, which stays open.
  auto type_names = [&](const std::string& d) {
    for (const std::string& name : refused) {
      testsupport::answer_message_boxes(d, {"ok"}, seen);
      set_text(d + ".name", name);
      press(d, "OK");  // returns once the box is answered
      EXPECT_TRUE(tk::Interp::current().exists(d)) << "refused \"" << name << "\" closed the dialog";
    }
    set_text(d + ".name", "Family");
    press(d, "OK");
  };
  when_dialog(NEW, type_names);
  w->onNew();
  ASSERT_EQ(seen->size(), refused.size());
  EXPECT_NE((*seen)[0].message.find("needs a name"), std::string::npos) << (*seen)[0].message;
  EXPECT_NE((*seen)[1].message.find("\"/\""), std::string::npos) << (*seen)[1].message;
  EXPECT_NE((*seen)[2].message.find("start with \".\""), std::string::npos) << (*seen)[2].message;
  EXPECT_NE((*seen)[3].message.find("already there"), std::string::npos) << (*seen)[3].message;
  EXPECT_NE((*seen)[4].message.find("already there"), std::string::npos) << (*seen)[4].message;
  EXPECT_FALSE(fs::exists(file("a/b.ics")));
  EXPECT_FALSE(fs::exists(file(".dot.ics")));

  // The file: a valid empty calendar, read back by Debian's python3-icalendar.
  ASSERT_TRUE(fs::exists(file("Family.ics")));
  const std::string text = slurp(file("Family.ics"));
  for (const char* line : {"VERSION:2.0\r\n", "PRODID:Mobrin 3.0\r\n", "X-WR-CALNAME:Family\r\n", "COLOR:#"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
  const testsupport::CommandResult r = testsupport::run_command(
      {"/usr/bin/python3", "-c",
       "import sys, icalendar\n"
       "c = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
       "print(c['X-WR-CALNAME'], len(c.walk('VEVENT')))",
       file("Family.ics").string()},
      60000);
  EXPECT_EQ(r.output, "Family 0\n");

  // In the window's list at once, and in Create's calendar menu.
  tk::Interp::current().update();
  EXPECT_EQ(cget(w->row_widget("Family.ics", "name"), "-text"), "Family");
  EXPECT_EQ(cget(w->row_widget("Family.ics", "count"), "-text"), "0 events");
  when_dialog("Mobrin 3.0 - Create Event", [&](const std::string& d) {
    const std::string menu = cget(d + ".form.calendar", "-menu");
    V labels;
    for (int i = 0; i <= std::stoi(call({menu, "index", "end"})); ++i)
      labels.push_back(call({menu, "entrycget", i, "-label"}));
    EXPECT_EQ(labels, (V{"Family.ics", "Home.ics", "Work.ics"}));
    testsupport::pick_menu(d + ".form.calendar", "Family.ics");
    set_text(d + ".form.summary", "Zoo");
    press(d, "Create");
  });
  stdout_lines([] { mobrin::AddEventDialog dialog(".", Edate(3, 12, 2025)); });
  EXPECT_EQ(shown_on_12th(month), (V{"Piano", "Standup", "Zoo"})) << "a new event joins below";
  tk::Interp::current().update();
  EXPECT_EQ(cget(w->row_widget("Family.ics", "count"), "-text"), "1 event");
}

TEST_F(CalendarsWindowTest, ColourFromTheChooserIsStoredSavedAndShown) {
  auto month = window_on("3/1/2025");
  auto w = open();
  // The chooser as a person uses it: a colour typed into its entry, then OK.
  when_dialog("Mobrin: Colour of Work", [&](const std::string& d) {
    set_text(d + ".top.sel.ent", "#1e90aa");
    call({"tk::dialog::color::HandleSelEntry", d});
    press(d, "OK");
  });
  w->onColour("Work.ics");
  EXPECT_TRUE(mobrin::CalendarsDirty.at("Work.ics")) << "a colour is an edit to save";
  EXPECT_EQ(mobrin::calendar_own_color("Work.ics"), "#1e90aa");
  tk::Interp::current().update();
  EXPECT_EQ(testsupport::rgb(cget(w->row_widget("Work.ics", "swatch"), "-background")), testsupport::rgb("#1e90aa"));
  EXPECT_EQ(testsupport::rgb(cget(entry_of(month, stored(Edate(3, 12, 2025), "w1")), "-background")),
            testsupport::rgb("#1e90aa"));

  // Cancel changes nothing.
  when_dialog("Mobrin: Colour of Work", [&](const std::string& d) { press(d, "Cancel"); });
  w->onColour("Work.ics");
  EXPECT_EQ(mobrin::calendar_own_color("Work.ics"), "#1e90aa");

  stdout_lines([] {
    ASSERT_TRUE(mobrin::backup_ics_files());
    mobrin::generate_ics_files();
  });
  const testsupport::CommandResult r = testsupport::run_command(
      {"/usr/bin/python3", "-c",
       "import sys, icalendar\n"
       "c = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
       "print(c['COLOR'], c['X-APPLE-CALENDAR-COLOR'], len(c.walk('VEVENT')))",
       file("Work.ics").string()},
      60000);
  EXPECT_EQ(r.output, "#1e90aa #1E90AAFF 2\n");
  reload();
  EXPECT_EQ(mobrin::calendar_own_color("Work.ics"), "#1e90aa") << "the colour reads back";
}

TEST_F(CalendarsWindowTest, SettingsColourStillWinsAndTheUserIsTold) {
  testsupport::use_settings({{"calendarswindow", Value(true)},
                             {"icspath", Value((tmp.path() / "Calendars").string())},
                             {"maxbackups", Value(5)},
                             {"calendar_colors", Value(Value::Mapping{{"Work.ics", Value("navy")}})}},
                            testsupport::dialog_settings());
  auto month = window_on("3/1/2025");
  auto w = open();
  EXPECT_EQ(testsupport::rgb(cget(w->row_widget("Work.ics", "swatch"), "-background")), testsupport::rgb("navy"));
  auto seen = std::make_shared<std::vector<SeenBox>>();
  when_dialog("Mobrin: Colour of Work", [&](const std::string& d) {
    testsupport::answer_message_boxes(w->dialogwin, {"ok"}, seen);
    set_text(d + ".top.sel.ent", "#00ff00");
    call({"tk::dialog::color::HandleSelEntry", d});
    press(d, "OK");
  });
  w->onColour("Work.ics");
  EXPECT_EQ(mobrin::calendar_own_color("Work.ics"), "#00ff00");
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_NE((*seen)[0].message.find("calendar_colors"), std::string::npos) << (*seen)[0].message;
  EXPECT_EQ(testsupport::rgb(cget(entry_of(month, stored(Edate(3, 12, 2025), "w1")), "-background")),
            testsupport::rgb("navy"));
}

TEST_F(CalendarsWindowTest, HiddenCalendarLeavesGridAndFindAndStaysHiddenAfterARestart) {
  auto month = window_on("3/1/2025");
  auto w = open();
  EXPECT_EQ(shown_on_12th(month), (V{"Piano", "Standup"}));
  EXPECT_EQ(found_calendars(), (V{"Home.ics", "Work.ics"}));

  call({w->row_widget("Work.ics", "show"), "invoke"});  // unticks it
  EXPECT_EQ(shown_on_12th(month), (V{"Piano"}));
  EXPECT_EQ(found_calendars(), (V{"Home.ics"}));
  EXPECT_EQ(slurp(tmp.path() / "calendars_state"), "Work.ics\n");
  EXPECT_FALSE(mobrin::CalendarsDirty.at("Work.ics")) << "hiding changes no calendar";

  // As at a new start: the store and the choice read again from disk.
  call({"destroy", w->dialogwin});
  w.reset();
  reload();
  mobrin::forget_shown_occurrences();
  mobrin::refill_windows();
  EXPECT_EQ(shown_on_12th(month), (V{"Piano"}));
  w = open();
  EXPECT_EQ(call({"set", cget(w->row_widget("Work.ics", "show"), "-variable")}), "0");

  call({w->row_widget("Work.ics", "show"), "invoke"});  // ticks it again
  EXPECT_EQ(shown_on_12th(month), (V{"Piano", "Standup"}));
  EXPECT_EQ(found_calendars(), (V{"Home.ics", "Work.ics"}));
  EXPECT_EQ(slurp(tmp.path() / "calendars_state"), "");
}

TEST_F(CalendarsWindowTest, HideThatCannotBeRememberedIsReportedAndUndone) {
  auto month = window_on("3/1/2025");
  auto w = open();
  // The disk refuses every step on the state file.
  const mobrin::FileFaultHook before = mobrin::set_file_fault_hook([](mobrin::FileOp, const std::string& path) {
    return path.find("calendars_state") != std::string::npos ? 28 /* ENOSPC */ : 0;
  });
  auto seen = std::make_shared<std::vector<SeenBox>>();
  testsupport::answer_message_boxes(w->dialogwin, {"ok"}, seen);
  call({w->row_widget("Work.ics", "show"), "invoke"});
  mobrin::set_file_fault_hook(before);
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_NE((*seen)[0].message.find("could not be hidden"), std::string::npos) << (*seen)[0].message;
  EXPECT_FALSE(mobrin::calendar_hidden("Work.ics"));
  EXPECT_EQ(shown_on_12th(month), (V{"Piano", "Standup"}));
  tk::Interp::current().update();
  EXPECT_EQ(call({"set", cget(w->row_widget("Work.ics", "show"), "-variable")}), "1");
}

TEST_F(CalendarsWindowTest, RenameChangesTheShownNameNotTheFile) {
  auto w = open();
  auto seen = std::make_shared<std::vector<SeenBox>>();
  auto answer = [&](const std::string& d) {
    EXPECT_EQ(call({d + ".name", "get"}), "Work") << "the dialog starts from the shown name";
    testsupport::answer_message_boxes(d, {"ok"}, seen);
    set_text(d + ".name", "At home");  // another calendar's name
    press(d, "OK");
    set_text(d + ".name", "Büro [exec rm -rf ~] $HOME");
    press(d, "OK");
  };
  when_dialog(RENAME, answer);
  w->onRename("Work.ics");
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_NE((*seen)[0].message.find("already named"), std::string::npos);
  EXPECT_EQ(mobrin::calendar_shown_name("Work.ics"), "Büro [exec rm -rf ~] $HOME");
  EXPECT_TRUE(mobrin::CalendarsTable.contains("Work.ics"));
  tk::Interp::current().update();
  EXPECT_EQ(cget(w->row_widget("Work.ics", "name"), "-text"), "Büro [exec rm -rf ~] $HOME");
  stdout_lines([] {
    ASSERT_TRUE(mobrin::backup_ics_files());
    mobrin::generate_ics_files();
  });
  EXPECT_NE(slurp(file("Work.ics")).find("X-WR-CALNAME:Büro [exec rm -rf ~] $HOME\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(file("Büro [exec rm -rf ~] $HOME.ics")));
}

TEST_F(CalendarsWindowTest, ListFollowsEditsAndCalendarsAddedOnDisk) {
  auto month = window_on("3/1/2025");
  auto w = open();
  stdout_lines([] { mobrin::delete_event_data(Edate(3, 14, 2025), stored(Edate(3, 14, 2025), "w2")); });
  tk::Interp::current().update();
  EXPECT_EQ(cget(w->row_widget("Work.ics", "count"), "-text"), "1 event");

  // An empty file dropped into the folder is an empty calendar.
  spit(file("Family.ics"), "");
  stdout_lines([] { mobrin::check_calendars_folder(); });
  tk::Interp::current().update();
  ASSERT_FALSE(w->row_widget("Family.ics", "name").empty());
  EXPECT_EQ(cget(w->row_widget("Family.ics", "name"), "-text"), "Family");
  EXPECT_EQ(cget(w->row_widget("Family.ics", "count"), "-text"), "0 events");
}

// With import and export on, the window has Import... and Export...; Export...
// takes every calendar to the file chosen in Tk's save dialog.
TEST_F(CalendarsWindowTest, ExportButtonWritesEveryCalendarToTheChosenFile) {
  testsupport::use_settings({{"calendarswindow", Value(true)},
                             {"importexport", Value(true)},
                             {"icspath", Value((tmp.path() / "Calendars").string())}},
                            testsupport::dialog_settings());
  mobrin::add_calendars_transfer_buttons();
  auto w = open();
  const std::string top = testsupport::find_toplevel("Mobrin: Calendars");
  ASSERT_FALSE(top.empty());
  EXPECT_FALSE(testsupport::find_button(top, "Import...").empty());
  const std::string export_button = testsupport::find_button(top, "Export...");
  ASSERT_FALSE(export_button.empty());
  const fs::path target = tmp.path() / "everything.ics";
  testsupport::when_dialog("Mobrin: Export", [&](const std::string& dialog) {
    // Typed once the dialog has filled in its own first name.
    tk::after_ms(300, [&, dialog](tk::Call&) {
      testsupport::set_text(dialog + ".contents.f2.ent", target.string());
      call({dialog + ".contents.f2.ok", "invoke"});
    });
  });
  stdout_lines([&] { call({export_button, "invoke"}); });
  const std::string text = slurp(target);
  for (const char* uid : {"UID:w1\r\n", "UID:w2\r\n", "UID:h1\r\n"})
    EXPECT_NE(text.find(uid), std::string::npos) << text;
  call({"destroy", top});
}

}  // namespace
