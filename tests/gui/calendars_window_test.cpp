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
#include "gui/export_range_dialog.h"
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

// when_dialog is handed these titles to pick out the dialog it should drive, so they must match
// the New and Rename dialogs' titles letter for letter.
const std::string NEW = "Mobrin: New calendar";
const std::string RENAME = "Mobrin: Rename calendar";

// Takes the command as a list of words rather than one script string, so paths and names with
// spaces, braces or $ go in without quoting in the tests.
std::string call(tk::Words words) { return tk::Interp::current().call(words); }
std::string cget(const std::string& w, const char* option) { return call({w, "cget", option}); }

// An all-day event: DTSTART is a bare date and there is no DTEND, which in iCalendar means it
// lasts that one day. Lines end in CRLF, as the format demands.
std::string event(const std::string& uid, const std::string& day, const std::string& summary) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART;VALUE=DATE:" + day +
         "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}
// `head` takes extra calendar properties, which must stand before the first component and bring
// their own CRLF. With an empty head the calendar has no X-WR-CALNAME, and its shown name then
// comes from the file name.
std::string calendar(const std::string& head, const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\n" + head + events + "END:VCALENDAR\r\n";
}

// Calendars in a folder of their own, loaded as at start-up, the Calendars
// window on, and the hidden ones kept in the test's folder.
class CalendarsWindowTest : public testsupport::DialogTest {
 protected:
  // The order matters: the folder has to exist before files are written to it, and icspath has to
  // point there before reload() parses them.
  void SetUp() override {
    DialogTest::SetUp();
    fs::create_directory(tmp.path() / "Calendars");
    testsupport::use_settings(
        {{"calendarswindow", Value(true)},
         {"icspath", Value((tmp.path() / "Calendars").string())},
         {"maxbackups", Value(5)}},
        testsupport::dialog_settings());
    // Two events and no name of its own here, one event and a name in Home.ics: the pair covers
    // both plural forms of the count and both sources of a shown name.
    spit(tmp.path() / "Calendars" / "Work.ics",
         calendar("", event("w1", "20250312", "Standup") + event("w2", "20250314", "Review")));
    spit(tmp.path() / "Calendars" / "Home.ics", calendar("X-WR-CALNAME:At home\r\n", event("h1", "20250312", "Piano")));
    reload();
  }
  // The hidden calendars are state of the program, not of the fixture, so they are loaded anew
  // before the base class tears down. The temporary folder is a member and still exists during
  // both calls.
  void TearDown() override {
    mobrin::load_hidden_calendars("");
    DialogTest::TearDown();
  }
  // The store as a new start reads it.
  void reload() {
    // These tables are global and outlive a test. Emptying all three first means that what is
    // found afterwards came from disk, with no unsaved edit or dirty mark carried over.
    mobrin::CalendarsTable.clear();
    mobrin::CalendarsDirty.clear();
    mobrin::EventsTable.clear();
    // An ASSERT inside a lambda leaves only the lambda. A failed parse marks the test as failed,
    // but reload() still goes on to the next line.
    stdout_lines([] { ASSERT_TRUE(mobrin::parse_ics_files().empty()); });
    // The state file, calendars_state, lies beside the Calendars folder and not in it, so a reload
    // finds what an earlier hide in the same test wrote there.
    mobrin::start_hidden_calendars(tmp.path().string());
  }
  // update() runs Tk's pending events and idle work, so the rows exist and are laid out before a
  // test reads or clicks them.
  std::shared_ptr<CalendarsWindow> open() {
    auto w = CalendarsWindow::open();
    tk::Interp::current().update();
    return w;
  }
  // Summaries shown in the window's cell of 12 March 2025.
  V shown_on_12th(const mobrin::MonthWindowPtr& w) { return texts(w, 12); }
  // Calendars of Find's matches for "e" in every field... of every event.
  V found_calendars() {
    // std::unique drops only neighbouring duplicates, hence the sort before it. Matches from
    // Work.ics, Work.ics and Home.ics come out as Home.ics, Work.ics.
    V out;
    for (const auto& m : mobrin::search_events("", mobrin::FindMode::All, {})) out.push_back(m.calendar);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
  fs::path file(const std::string& name) const { return tmp.path() / "Calendars" / name; }

  testsupport::TempDir tmp;
};

// Opens the window by button and then by key, expecting one toplevel, and afterwards repeats the
// check with the setting off, where neither way may work.
TEST_F(CalendarsWindowTest, ButtonAndControlLOpenOneWindowOnlyWithTheSetting) {
  auto month = window_on("3/1/2025");
  ASSERT_TRUE(tk::Interp::current().exists(".topbar.calendars"));
  call({".topbar.calendars", "invoke"});
  const std::string title = "Mobrin: Calendars";
  const std::string top = testsupport::find_toplevel(title);
  ASSERT_FALSE(top.empty());
  // Tk delivers key events to the window with the focus, so without this the generated Control-l
  // might not reach the binding.
  call({"focus", "-force", "."});
  call({"event", "generate", ".", "<Control-l>"});
  tk::Interp::current().update();
  EXPECT_EQ(testsupport::find_toplevel(title), top) << "a second press raises the same window";
  // find_toplevel gives a single path, so a second window with the same title could go unnoticed
  // above. Counting the titles over all toplevels rules that out.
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
  // Both sides of each colour comparison go through rgb(), since Tk may hold a colour as a name or
  // as hex digits and the strings would then differ for equal colours.
  const std::string work_bg = testsupport::rgb(cget(w->row_widget("Work.ics", "swatch"), "-background"));
  const std::string home_bg = testsupport::rgb(cget(w->row_widget("Home.ics", "swatch"), "-background"));
  EXPECT_NE(work_bg, testsupport::rgb("white"));
  EXPECT_NE(home_bg, work_bg) << "uncoloured calendars get distinct colours";
  // And the events show in them: never white on white.
  const std::string entry = entry_of(month, stored(Edate(3, 12, 2025), "w1"));
  EXPECT_EQ(testsupport::rgb(cget(entry, "-background")), work_bg);
  // Everything built under the old setting has to go first. A Calendars window left over would be
  // found by its title below and spoil the check that the key opens nothing.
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
  // The same event that had the calendar's colour above is white again: the automatic colours come
  // with the setting, not with the stored calendar.
  EXPECT_EQ(testsupport::rgb(cget(entry_of(plain, stored(Edate(3, 12, 2025), "w1")), "-background")),
            testsupport::rgb("white"));
}

TEST_F(CalendarsWindowTest, NewRefusesBadNamesThenMakesAValidCalendarShownEverywhere) {
  auto month = window_on("3/1/2025");
  auto w = open();
  auto seen = std::make_shared<std::vector<SeenBox>>();
  // "Work" clashes with a calendar named by its file. "At home" is only the shown name of
  // Home.ics, with no file called that, so the check has to compare shown names too. The order
  // here is the order of the messages checked below.
  const V refused = {"", "a/b", ".dot", "Work", "At home"};
  // Each refused name gets an error box over the dialog, which stays open.
  auto type_names = [&](const std::string& d) {
    for (const std::string& name : refused) {
      // The answer must be arranged before OK is pressed: the press does not return until the
      // error box is gone, so nothing after it could answer the box.
      testsupport::answer_message_boxes(d, {"ok"}, seen);
      set_text(d + ".name", name);
      press(d, "OK");  // returns once the box is answered
      EXPECT_TRUE(tk::Interp::current().exists(d)) << "refused \"" << name << "\" closed the dialog";
    }
    // The one valid name closes the dialog, which lets onNew() return.
    set_text(d + ".name", "Family");
    press(d, "OK");
  };
  // Registered before onNew() because that call runs the whole dialog. The callback can capture
  // the test's locals by reference, as they are still alive then.
  when_dialog(NEW, type_names);
  w->onNew();
  // Equal counts also show that "Family" raised no box, and the assertion guards the fixed indexes
  // used next.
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
  // The colour is picked by the program, so only the start of its value is checked; the other
  // lines must match up to their CRLF.
  for (const char* line : {"VERSION:2.0\r\n", "PRODID:Mobrin 3.0\r\n", "X-WR-CALNAME:Family\r\n", "COLOR:#"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
  const testsupport::CommandResult r = testsupport::run_command(
      {"/usr/bin/python3", "-c",
       "import sys, icalendar\n"
       "c = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
       "print(c['X-WR-CALNAME'], len(c.walk('VEVENT')))",
       file("Family.ics").string()},
      60000);
  // The script prints the name and the number of events. A file that icalendar cannot parse gives
  // a Python error instead and fails the comparison.
  EXPECT_EQ(r.output, "Family 0\n");

  // In the window's list at once, and in Create's calendar menu.
  tk::Interp::current().update();
  EXPECT_EQ(cget(w->row_widget("Family.ics", "name"), "-text"), "Family");
  EXPECT_EQ(cget(w->row_widget("Family.ics", "count"), "-text"), "0 events");
  when_dialog("Mobrin 3.0 - Create Event", [&](const std::string& d) {
    const std::string menu = cget(d + ".form.calendar", "-menu");
    V labels;
    // Tk's index "end" is the last entry's index, not the number of entries, hence <=. With three
    // calendars it is 2.
    for (int i = 0; i <= std::stoi(call({menu, "index", "end"})); ++i)
      labels.push_back(call({menu, "entrycget", i, "-label"}));
    // The menu lists file names in sorted order, whereas the Calendars window shows names such as
    // "At home".
    EXPECT_EQ(labels, (V{"Family.ics", "Home.ics", "Work.ics"}));
    testsupport::pick_menu(d + ".form.calendar", "Family.ics");
    set_text(d + ".form.summary", "Zoo");
    press(d, "Create");
  });
  // The constructor runs the dialog to its end, so the object needs no further call, and the new
  // event is in the store when this line is done.
  stdout_lines([] { mobrin::AddEventDialog dialog(".", Edate(3, 12, 2025)); });
  EXPECT_EQ(shown_on_12th(month), (V{"Piano", "Standup", "Zoo"})) << "a new event joins below";
  tk::Interp::current().update();
  EXPECT_EQ(cget(w->row_widget("Family.ics", "count"), "-text"), "1 event");
}

// Follows one colour through the stored calendar, the swatch, the grid, the saved file and a
// reload.
TEST_F(CalendarsWindowTest, ColourFromTheChooserIsStoredSavedAndShown) {
  auto month = window_on("3/1/2025");
  auto w = open();
  // The chooser as a person uses it: a colour typed into its entry, then OK.
  when_dialog("Mobrin: Colour of Work", [&](const std::string& d) {
    set_text(d + ".top.sel.ent", "#1e90aa");
    // Filling the entry does not by itself change the chooser's colour. This is the procedure Tk
    // binds to Return in that entry, and without it OK would give back the colour the chooser
    // opened with.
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
    // The backup is made first, while the files on disk still hold the old content; writing the
    // dirty calendars comes after it.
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
  // COLOR holds a CSS colour name, which can only come near the chosen value.
  // X-APPLE-CALENDAR-COLOR holds it exactly, with FF for full opacity. The 2 shows that both
  // events came through the save.
  EXPECT_EQ(r.output, "cadetblue #1E90AAFF 2\n");
  reload();
  // The CSS name cadetblue stands for #5f9ea0, so getting #1e90aa back means that the exact
  // property was the one read.
  EXPECT_EQ(mobrin::calendar_own_color("Work.ics"), "#1e90aa") << "the colour reads back";
}

TEST_F(CalendarsWindowTest, SettingsColourStillWinsAndTheUserIsTold) {
  // These settings replace those from SetUp, so the folder and the window's own setting are given
  // again. Both windows are opened afterwards and so start with navy.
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
    // The expected box belongs to the Calendars window, not to the chooser, so it is awaited over
    // dialogwin. It has to be arranged here, since onColour() returns only after the box is
    // closed.
    testsupport::answer_message_boxes(w->dialogwin, {"ok"}, seen);
    set_text(d + ".top.sel.ent", "#00ff00");
    call({"tk::dialog::color::HandleSelEntry", d});
    press(d, "OK");
  });
  w->onColour("Work.ics");
  EXPECT_EQ(mobrin::calendar_own_color("Work.ics"), "#00ff00");
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_NE((*seen)[0].message.find("calendar_colors"), std::string::npos) << (*seen)[0].message;
  // The calendar's own colour is now #00ff00, yet the grid keeps navy: the choice is stored but
  // the setting decides what is drawn.
  EXPECT_EQ(testsupport::rgb(cget(entry_of(month, stored(Edate(3, 12, 2025), "w1")), "-background")),
            testsupport::rgb("navy"));
}

TEST_F(CalendarsWindowTest, HiddenCalendarLeavesGridAndFindAndStaysHiddenAfterARestart) {
  auto month = window_on("3/1/2025");
  auto w = open();
  EXPECT_EQ(shown_on_12th(month), (V{"Piano", "Standup"}));
  EXPECT_EQ(found_calendars(), (V{"Home.ics", "Work.ics"}));

  // Invoking a check button flips its variable and runs its command, just as a click does.
  call({w->row_widget("Work.ics", "show"), "invoke"});  // unticks it
  EXPECT_EQ(shown_on_12th(month), (V{"Piano"}));
  EXPECT_EQ(found_calendars(), (V{"Home.ics"}));
  // The state file holds one calendar a line, by file name and not by shown name.
  EXPECT_EQ(slurp(tmp.path() / "calendars_state"), "Work.ics\n");
  EXPECT_FALSE(mobrin::CalendarsDirty.at("Work.ics")) << "hiding changes no calendar";

  // As at a new start: the store and the choice read again from disk.
  call({"destroy", w->dialogwin});
  w.reset();
  reload();
  // The order counts: occurrences worked out from the old store are dropped before the month
  // window, open all along, fills itself again from the new one.
  mobrin::forget_shown_occurrences();
  mobrin::refill_windows();
  EXPECT_EQ(shown_on_12th(month), (V{"Piano"}));
  w = open();
  // A check button keeps its state in the Tcl variable named by -variable, and "set" with only a
  // name reads it.
  EXPECT_EQ(call({"set", cget(w->row_widget("Work.ics", "show"), "-variable")}), "0");

  call({w->row_widget("Work.ics", "show"), "invoke"});  // ticks it again
  EXPECT_EQ(shown_on_12th(month), (V{"Piano", "Standup"}));
  EXPECT_EQ(found_calendars(), (V{"Home.ics", "Work.ics"}));
  EXPECT_EQ(slurp(tmp.path() / "calendars_state"), "");
}

// Create and Paste offer only the calendars shown; with every calendar
// hidden they say so instead of opening a form.
TEST_F(CalendarsWindowTest, CreateAndPasteOfferOnlyShownCalendars) {
  // "Home.ics" comes first by name and would be preselected; the copied
  // event is one of its own.
  mobrin::set_calendar_hidden("Home.ics", true);
  // Hiding leaves the events in the store, so an event of the hidden calendar can still be fetched
  // and used as the copied one.
  const mobrin::EventDataPtr copied = stored(Edate(3, 12, 2025), "h1");
  ASSERT_TRUE(copied);
  // Four rounds: plain and full form, each with Create and Paste. Every round adds one event to
  // Work.ics, taking it from 2 to 6.
  for (const bool full : {false, true}) {
    testsupport::use_settings({{"calendarswindow", Value(true)},
                               {"icspath", Value((tmp.path() / "Calendars").string())},
                               {"fullform", Value(full)}},
                              testsupport::dialog_settings());
    for (const bool paste : {false, true}) {
      const std::string what = std::string(full ? "full form, " : "plain form, ") + (paste ? "Paste" : "Create");
      // Counted afresh in each round, because the rounds before have already added to the
      // calendar.
      const std::size_t work_events = mobrin::CalendarsTable.at("Work.ics")->children("VEVENT").size();
      V labels;
      std::string preselected;
      when_dialog(paste ? "Mobrin 3.0 - Paste Event" : "Mobrin 3.0 - Create Event", [&](const std::string& d) {
        const std::string menu = cget(d + ".form.calendar", "-menu");
        for (int i = 0; i <= std::stoi(call({menu, "index", "end"})); ++i)
          labels.push_back(call({menu, "entrycget", i, "-label"}));
        preselected = cget(d + ".form.calendar", "-text");
        // Paste brings its summary from the copied event, so only Create needs one typed. The
        // button is called "Create" in both dialogs.
        if (!paste) set_text(d + ".form.summary", "New one");
        press(d, "Create");
      });
      stdout_lines([&] {
        if (paste)
          mobrin::AddEventDialog dialog(".", Edate(3, 20, 2025), "Paste", copied, copied->calendar);
        else
          mobrin::AddEventDialog dialog(".", Edate(3, 20, 2025));
      });
      EXPECT_EQ(labels, V{"Work.ics"}) << what;
      // Paste was given Home.ics as the calendar to preselect, but that one is hidden, so the form
      // has to fall back to the calendar it does offer.
      EXPECT_EQ(preselected, "Work.ics") << what;
      EXPECT_EQ(mobrin::CalendarsTable.at("Work.ics")->children("VEVENT").size(), work_events + 1) << what;
    }
  }
  EXPECT_EQ(mobrin::CalendarsTable.at("Home.ics")->children("VEVENT").size(), 1u);

  mobrin::set_calendar_hidden("Work.ics", true);
  auto all_events = [] {
    return mobrin::CalendarsTable.at("Work.ics")->children("VEVENT").size() +
           mobrin::CalendarsTable.at("Home.ics")->children("VEVENT").size();
  };
  // Six events in Work.ics and one in Home.ics by now: 7, which must still be the total after both
  // refusals.
  const std::size_t events = all_events();
  for (const bool paste : {false, true}) {
    auto seen = std::make_shared<std::vector<SeenBox>>();
    // No form opens in this case, so the box comes up over the main window instead.
    testsupport::answer_message_boxes(".", {"ok"}, seen);
    stdout_lines([&] {
      if (paste)
        mobrin::AddEventDialog dialog(".", Edate(3, 20, 2025), "Paste", copied, copied->calendar);
      else
        mobrin::AddEventDialog dialog(".", Edate(3, 20, 2025));
    });
    ASSERT_EQ(seen->size(), 1u) << (paste ? "Paste" : "Create");
    EXPECT_NE((*seen)[0].message.find("Every calendar is hidden"), std::string::npos) << (*seen)[0].message;
    EXPECT_EQ(testsupport::find_toplevel(paste ? "Mobrin 3.0 - Paste Event" : "Mobrin 3.0 - Create Event"), "");
  }
  EXPECT_EQ(all_events(), events);
}

// The tick box has already changed when saving the choice fails, so the window must put back both
// the hidden state and the tick.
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
  // The former hook is put back before the first ASSERT, which could otherwise leave the test
  // early with the fault still active for later tests.
  mobrin::set_file_fault_hook(before);
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_NE((*seen)[0].message.find("could not be hidden"), std::string::npos) << (*seen)[0].message;
  EXPECT_FALSE(mobrin::calendar_hidden("Work.ics"));
  EXPECT_EQ(shown_on_12th(month), (V{"Piano", "Standup"}));
  tk::Interp::current().update();
  // The invoke set the variable to 0, so a 1 here shows that the window reset the tick itself.
  EXPECT_EQ(call({"set", cget(w->row_widget("Work.ics", "show"), "-variable")}), "1");
}

TEST_F(CalendarsWindowTest, RenameChangesTheShownNameNotTheFile) {
  auto w = open();
  auto seen = std::make_shared<std::vector<SeenBox>>();
  auto answer = [&](const std::string& d) {
    EXPECT_EQ(call({d + ".name", "get"}), "Work") << "the dialog starts from the shown name";
    testsupport::answer_message_boxes(d, {"ok"}, seen);
    // This name is refused and the dialog stays open, so the same callback can go on to type the
    // second one.
    set_text(d + ".name", "At home");  // another calendar's name
    press(d, "OK");
    // Brackets and $ would be run or substituted if the name were ever evaluated as Tcl script,
    // and the umlaut tests the encoding. The name must arrive unchanged in the store, the row and
    // the file.
    set_text(d + ".name", "Büro [exec rm -rf ~] $HOME");
    press(d, "OK");
  };
  when_dialog(RENAME, answer);
  w->onRename("Work.ics");
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_NE((*seen)[0].message.find("already named"), std::string::npos);
  EXPECT_EQ(mobrin::calendar_shown_name("Work.ics"), "Büro [exec rm -rf ~] $HOME");
  // Calendars are keyed by file name, and a rename leaves that key alone.
  EXPECT_TRUE(mobrin::CalendarsTable.contains("Work.ics"));
  tk::Interp::current().update();
  EXPECT_EQ(cget(w->row_widget("Work.ics", "name"), "-text"), "Büro [exec rm -rf ~] $HOME");
  stdout_lines([] {
    ASSERT_TRUE(mobrin::backup_ics_files());
    mobrin::generate_ics_files();
  });
  // The name has no comma, semicolon or backslash, which iCalendar text would escape, and the line
  // is under 75 bytes, so it stands in the file unfolded and exactly as typed.
  EXPECT_NE(slurp(file("Work.ics")).find("X-WR-CALNAME:Büro [exec rm -rf ~] $HOME\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(file("Büro [exec rm -rf ~] $HOME.ics")));
}

TEST_F(CalendarsWindowTest, ListFollowsEditsAndCalendarsAddedOnDisk) {
  auto month = window_on("3/1/2025");
  auto w = open();
  // Work.ics falls from two events to one, which also switches the label to the singular.
  stdout_lines([] { mobrin::delete_event_data(Edate(3, 14, 2025), stored(Edate(3, 14, 2025), "w2")); });
  tk::Interp::current().update();
  EXPECT_EQ(cget(w->row_widget("Work.ics", "count"), "-text"), "1 event");

  // An empty file dropped into the folder is an empty calendar.
  spit(file("Family.ics"), "");
  // Called directly, so the test need not wait for the program's own look at the folder.
  stdout_lines([] { mobrin::check_calendars_folder(); });
  tk::Interp::current().update();
  // An empty path means that there is no row for the calendar; stopping here avoids asking Tk
  // about a widget with no name.
  ASSERT_FALSE(w->row_widget("Family.ics", "name").empty());
  EXPECT_EQ(cget(w->row_widget("Family.ics", "name"), "-text"), "Family");
  EXPECT_EQ(cget(w->row_widget("Family.ics", "count"), "-text"), "0 events");
}

// With import and export on, the window has Import... and Export...
class CalendarsTransferTest : public CalendarsWindowTest {
 protected:
  void SetUp() override {
    CalendarsWindowTest::SetUp();
    // The base SetUp has already loaded the two calendars. Here the settings are replaced as a
    // whole, with importexport added, then Work.ics is rewritten and everything is loaded again.
    testsupport::use_settings({{"calendarswindow", Value(true)},
                               {"importexport", Value(true)},
                               {"icspath", Value((tmp.path() / "Calendars").string())},
                               {"maxbackups", Value(5)}},
                              testsupport::dialog_settings());
    // A weekly series in a zone the calendar has no VTIMEZONE for, from
    // 1 January to 12 March, and an event of the year before.
    spit(file("Work.ics"),
         calendar("", event("w0", "20240110", "Last year") + event("w1", "20250312", "Standup") +
                          event("w2", "20250314", "Review") +
                          "BEGIN:VEVENT\r\nUID:ws\r\nDTSTAMP:20250101T000000Z\r\n"
                          "DTSTART;TZID=Europe/Berlin:20250101T090000\r\nRRULE:FREQ=WEEKLY;COUNT=11\r\n"
                          "SUMMARY:Weekly\r\nEND:VEVENT\r\n"));
    reload();
    // Comes before open(), so that the window is built with the two buttons in it.
    mobrin::add_calendars_transfer_buttons();
    month = window_on("3/1/2025");  // as in the program: the window the store's changes reach
    window = open();
    top = testsupport::find_toplevel("Mobrin: Calendars");
  }
  // Tk's save dialog over the Export dialog, answered with `target`.
  void save_as(const fs::path& target) {
    // `target` is captured by value because the callback runs after save_as() has returned. The
    // inner callback copies `dialog` too, as it fires 300 ms after the outer one has ended.
    when_dialog("Mobrin: Export to file", [target](const std::string& dialog) {
      // Typed once the dialog has filled in its own first name.
      tk::after_ms(300, [target, dialog](tk::Call&) {
        set_text(dialog + ".contents.f2.ent", target.string());
        call({dialog + ".contents.f2.ok", "invoke"});
      });
    });
  }
  // What python3-icalendar reads in an exported file.
  std::string read_back(const fs::path& exported) {
    return testsupport::run_command({"/usr/bin/python3", (fs::path(MOBRIN_SOURCE_DIR) / "tests/store/exported_events.py").string(),
                                     exported.string()},
                                    60000)
        .output;
  }

  mobrin::MonthWindowPtr month;
  std::shared_ptr<CalendarsWindow> window;
  std::string top;
};

TEST_F(CalendarsTransferTest, ExportDialogWritesTheChosenCalendarsEventsOfTheRange) {
  ASSERT_FALSE(top.empty());
  EXPECT_FALSE(testsupport::find_button(top, "Import...").empty());
  const std::string export_button = testsupport::find_button(top, "Export...");
  ASSERT_FALSE(export_button.empty());
  // Expected wherever the weekly series is exported: the written file must define the zone,
  // although Work.ics does not.
  const std::string berlin = "ZONE\tEurope/Berlin\n";
  struct Case {
    std::string selected;  // the row clicked first, "" for none
    std::string preset;    // the calendar the dialog then shows
    std::string from, to;
    std::string read_back;
  };
  // Both ends of a range count as inside it: from 3/12/2025 takes the events of the 12th, and up
  // to 2025-1-1 takes the series that starts that day. From 13 March the series is over, so its
  // zone goes as well. Home.ics up to 11 March has no event left, yet a file is still written.
  // Dates may have spaces around them and may leave out leading zeros.
  const Case cases[] = {
      {"", "All calendars", "", "",
       "EVENT\th1\t-\tPiano\nEVENT\tw0\t-\tLast year\nEVENT\tw1\t-\tStandup\nEVENT\tw2\t-\tReview\n"
       "EVENT\tws\t-\tWeekly\n" + berlin},
      // The series' last date is 12 March: it goes whole with the 12th.
      {"Work.ics", "Work", "3/12/2025", "2025-03-31",
       "EVENT\tw1\t-\tStandup\nEVENT\tw2\t-\tReview\nEVENT\tws\t-\tWeekly\n" + berlin},
      {"Work.ics", "Work", " 2025-03-13 ", "", "EVENT\tw2\t-\tReview\n"},
      {"Home.ics", "At home", "", "3/11/2025", ""},
      {"", "All calendars", "", "2025-1-1", "EVENT\tw0\t-\tLast year\nEVENT\tws\t-\tWeekly\n" + berlin},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string what = c.preset + " " + c.from + ".." + c.to;
    // Clears the row picked in the round before; otherwise the last case would open with Home.ics
    // chosen instead of all calendars.
    window->select("");
    if (!c.selected.empty()) {
      // As a person picks it: a click on the row's name.
      tk::Interp::current().update();
      // A click needs a laid-out widget, hence the update() before it; the point 3,3 lies just
      // inside the name's corner.
      call({"event", "generate", window->row_widget(c.selected, "name"), "<Button-1>", "-x", 3, "-y", 3});
      ASSERT_EQ(window->selected(), c.selected) << what;
    }
    // Each round has its own file, so one written earlier cannot make the existence check pass.
    const fs::path target = tmp.path() / ("export" + std::to_string(n++) + ".ics");
    std::string preset;
    when_dialog("Mobrin: Export", [&](const std::string& d) {
      preset = cget(d + ".form.calendar", "-text");
      set_text(d + ".form.from", c.from);
      set_text(d + ".form.to", c.to);
      // Arranged before the press, because Tk's save dialog opens inside that press and must be
      // answered there.
      save_as(target);
      press(d, "Export...");
    });
    stdout_lines([&] { call({export_button, "invoke"}); });
    EXPECT_EQ(preset, c.preset) << what;
    EXPECT_EQ(testsupport::find_toplevel("Mobrin: Export"), "") << what << ": the dialog closes once written";
    ASSERT_TRUE(fs::exists(target)) << what;
    EXPECT_EQ(read_back(target), c.read_back) << what;
  }
  // Exporting only reads the store and so must not mark the calendar for saving.
  EXPECT_FALSE(mobrin::CalendarsDirty.at("Work.ics"));
}

// Import... as a person uses it: Tk's open dialog picks two files, the
// Import dialog takes them into the calendar chosen there.
TEST_F(CalendarsTransferTest, ImportThroughTheOpenDialogWritesTheEventsToTheCalendarPicked) {
  // A space and braces in the file names test that the list of picked files is taken apart as a
  // Tcl list and not split at spaces.
  const fs::path one = tmp.path() / "invite one.ics", two = tmp.path() / "two {x}.ics";
  spit(one, calendar("", event("i1", "20250320", "Dinner")));
  spit(two, calendar("", event("i2", "20250321", "Concert $HOME [exec true]")));
  const std::string home_before = slurp(file("Home.ics"));
  const std::string import_button = testsupport::find_button(top, "Import...");
  ASSERT_FALSE(import_button.empty());
  // Both dialogs are prepared in advance, since the button's one invoke below leads through the
  // file dialog and then the Import dialog.
  when_dialog("Mobrin: Import from file", [&](const std::string& dialog) {
    // Typed once the dialog has filled in its own first name.
    tk::after_ms(300, [&, dialog](tk::Call&) {
      // With several files allowed the entry holds a Tcl list of names.
      set_text(dialog + ".contents.f2.ent", call({"list", one.string(), two.string()}));
      call({dialog + ".contents.f2.ok", "invoke"});
    });
  });
  std::vector<std::string> listed;
  std::string status;
  when_dialog("Mobrin: Import", [&](const std::string& d) {
    const std::string list = d + ".events.list";
    for (int i = 0, n = std::stoi(call({list, "size"})); i < n; ++i) listed.push_back(call({list, "get", i}));
    testsupport::pick_menu(d + ".bottom.calendar", "Work.ics");
    press(d, "Import");
    // Read before Close, because the label is destroyed together with the dialog.
    status = call({d + ".status", "cget", "-text"});
    press(d, "Close");
  });
  stdout_lines([&] { call({import_button, "invoke"}); });
  EXPECT_EQ(listed, (V{"2025-03-20  all day  Dinner", "2025-03-21  all day  Concert $HOME [exec true]"}));
  EXPECT_EQ(status, "2 added, 0 updated, 0 already there");
  // The test makes no save call of its own here: the import has to have written the calendar file
  // already.
  const std::string work = slurp(file("Work.ics"));
  for (const char* line : {"UID:i1\r\n", "SUMMARY:Dinner\r\n", "UID:i2\r\n", "SUMMARY:Concert $HOME [exec true]\r\n"})
    EXPECT_NE(work.find(line), std::string::npos) << line << work;
  EXPECT_EQ(slurp(file("Home.ics")), home_before);
  tk::Interp::current().update();
  // The 4 events from SetUp and the 2 imported ones.
  EXPECT_EQ(cget(window->row_widget("Work.ics", "count"), "-text"), "6 events");
  EXPECT_EQ(texts(month, 21), V{"Concert $HOME [exec true]"});
}

TEST_F(CalendarsTransferTest, ExportDialogNamesTheFieldOfABadDateAndStaysOpen) {
  struct Case {
    std::string from, to;
    std::string message;
  };
  // Each message is compared by its beginning only, so the third case checks no more than that the
  // To field is named. In the last case both dates are valid and only their order is wrong.
  const Case cases[] = {
      {"2/30/2025", "", "From: no such date: month 2, day 30, year 2025."},
      {"tomorrow", "", "From: expected month/day/year or year-month-day."},
      {"", "2025-13-01", "To: "},
      {"3/12/2025", "3/11/2025", "To: the range ends before it starts."},
  };
  auto seen = std::make_shared<std::vector<SeenBox>>();
  // Collected over the rounds: once the dialog has closed, the value stays false.
  bool open_after_each = true;
  when_dialog("Mobrin: Export", [&](const std::string& d) {
    for (const Case& c : cases) {
      set_text(d + ".form.from", c.from);
      set_text(d + ".form.to", c.to);
      // One answer per round and none for a save dialog, since a bad date has to be refused before
      // a file is asked for.
      testsupport::answer_message_boxes(d, {"ok"}, seen);
      press(d, "Export...");
      open_after_each = open_after_each && tk::Interp::current().exists(d);
    }
    EXPECT_EQ(call({d + ".form.from", "get"}), "3/12/2025") << "what was typed stays";
    press(d, "Cancel");
  });
  // Returns once Cancel has closed the dialog; std::nullopt opens it with no calendar given.
  stdout_lines([&] { mobrin::show_export_range_dialog(window->dialogwin, std::nullopt); });
  EXPECT_TRUE(open_after_each);
  ASSERT_EQ(seen->size(), std::size(cases));
  for (std::size_t i = 0; i < seen->size(); ++i) {
    EXPECT_EQ((*seen)[i].title, "Mobrin: Export");
    EXPECT_TRUE((*seen)[i].message.starts_with(cases[i].message)) << (*seen)[i].message;
  }
  // The iterator does not go into subfolders, so the calendars' own .ics files in Calendars are
  // not met, and an .ics file found here would be an export.
  for (const auto& entry : fs::directory_iterator(tmp.path()))
    EXPECT_NE(entry.path().extension(), ".ics") << "nothing written: " << entry.path();
}

}  // namespace
