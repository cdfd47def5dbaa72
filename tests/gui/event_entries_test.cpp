// Event entries in the day cells against the real Tk: their order, their
// colours, literal display of any summary, their bindings, records that
// share a uid, and a page turn leaving nothing of the former month.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "config/attribute_proxy.h"
#include "gui/click_state.h"
#include "gui/edit_event_dialog.h"
#include "gui/month_window.h"
#include "gui/styling.h"
#include "gui/window_updates.h"
#include "store/tables.h"
#include "support/gui_fixture.h"

using mobrin::Edate;
using mobrin::MonthWindow;
using mobrin::Value;
using testsupport::entries_in;
using testsupport::entry_text;
using testsupport::option;
using testsupport::put_event;
using testsupport::stdout_lines;
using testsupport::use_settings;

namespace {

// A colour setting may hold a sequence of two instead of a plain string: the background first, the
// text colour second.
Value pair(const char* bg, const char* fg) { return Value(Value::Sequence{Value(bg), Value(fg)}); }

// The tests fill the store with put_event, turn a window to a month and read the entries back from
// Tk. Events put before the window turns to their month are found by that fill. Events put later
// show only after a refill, a page turn, show_new_event or a notification, so the order of these
// steps is part of each test.
class EventEntriesTest : public testsupport::GuiTest {
 protected:
  // The date is written month/day/year. Two tests below wrap this call in a stdout_lines of their
  // own and still count the warnings of the page turn, so the nested capture has to let those
  // lines through to the outer one.
  mobrin::MonthWindowPtr window_on(const std::string& date) {
    auto w = MonthWindow::create(".");
    stdout_lines([&] { w->onGoToDate(date); });
    return w;
  }
  // The index comes from viewdate, so day means a day of the month shown now. The result refers
  // into daywidgets; a test that needs the path after a page turn takes a copy.
  const std::string& frame_of(const mobrin::MonthWindowPtr& w, int day) {
    return w->daywidgets[w->viewdate.day_to_index(day)].frame;
  }
  // The order is that of entries_in, which the tests take as the order from top to bottom in the
  // cell.
  std::vector<std::string> texts(const mobrin::MonthWindowPtr& w, int day) {
    std::vector<std::string> out;
    for (const auto& e : entries_in(frame_of(w, day))) out.push_back(entry_text(e));
    return out;
  }
  // Every event entry in the window's day grid.
  std::vector<std::string> all_entries(const mobrin::MonthWindowPtr& w) {
    // Goes cell by cell, so the result is in grid order and then in cell order. The paging test
    // relies on this when it takes april[0] to be the entry of 2 April.
    std::vector<std::string> out;
    for (const auto& cell : w->daywidgets)
      for (const auto& e : entries_in(cell.frame)) out.push_back(e);
    return out;
  }
};

}  // namespace

// The expected list settles ties in three steps. Calendar names compare by byte, so B.ics comes
// before a.ics. Within a calendar orderby decides, which puts a-last-year (31 December 2024)
// first. Equal keys keep their load order, so a-first-loaded stays ahead of a-second-loaded.
TEST_F(EventEntriesTest, SortedByCalendarNameThenOrderbyStably) {
  const Edate day(3, 10, 2025);
  // Load order: b.ics first; the sort must not depend on it.
  put_event(day, "b.ics", "b-late")->orderby = Edate(3, 10, 2025);
  // Loaded after b-late but with an orderby of 1 February against 10 March, so only the sort can
  // put it first. The event still stands in the cell of 10 March: orderby moves it within the
  // cell, not to another day.
  put_event(day, "b.ics", "b-early")->orderby = Edate(2, 1, 2025);
  put_event(day, "a.ics", "a-first-loaded");
  put_event(day, "a.ics", "a-second-loaded");
  put_event(day, "B.ics", "upper-B");
  put_event(day, "a.ics", "a-last-year")->orderby = Edate(12, 31, 2024);
  auto w = window_on("3/1/2025");
  EXPECT_EQ(texts(w, 10), (std::vector<std::string>{"upper-B", "a-last-year", "a-first-loaded",
                                                    "a-second-loaded", "b-early", "b-late"}));
  // The window's own count and the widgets found in the grid are checked separately, so that a
  // stale record or a stray widget shows up.
  EXPECT_EQ(w->entry_count(), 6u);
  // Days without events and black cells hold no entries.
  EXPECT_EQ(all_entries(w).size(), 6u);
}

// Each case has a day of May to itself, given by its place in the table. All eight events are in
// the store in both rounds, but a round checks only the cases meant for its value of ignorecase.
TEST_F(EventEntriesTest, ColoursByCategoryThenCalendar) {
  // Work and work differ only in case on purpose. While case counts, WORK matches neither and
  // falls to the green of home.ics; when case is ignored it matches both, and the earlier key
  // gives red.
  use_settings({{"category_colors", Value(Value::Mapping{
                                        {"Work", Value("red")},
                                        {"work", Value("blue")},
                                        {"+blues", pair("navy", "white")},
                                        {"blank", Value("")},
                                        {"", Value("khaki")},
                                    })},
                {"calendar_colors", Value(Value::Mapping{{"home.ics", Value("green")},
                                                         {"pairs.ics", pair("#102030", "yellow")}})},
                {"category_ignorecase", Value(false)}});
  struct Case {
    const char* category;
    const char* calendar;
    bool ignorecase;
    const char* bg;
    const char* fg;
  };
  const Case cases[] = {
      {"work", "home.ics", false, "blue", "black"},        // category over calendar
      {"WORK", "home.ics", false, "green", "black"},       // case matters: calendar colour
      {"WORK", "home.ics", true, "red", "black"},          // first key in table order
      {"blank", "home.ics", false, "white", "black"},      // empty colour: white, not the calendar's
      {"other", "none.ics", false, "white", "black"},      // nothing matches
      {"+blues", "home.ics", false, "navy", "white"},      // pair
      {"x", "pairs.ics", false, "#102030", "yellow"},      // calendar pair
      {"", "home.ics", false, "khaki", "black"},           // no category: the empty key
  };
  int day = 1;
  // The category is passed as the summary too, so a cell shows the name it was coloured by.
  for (const Case& c : cases) put_event(Edate(5, day++, 2025), c.calendar, c.category, c.category);
  for (bool ignorecase : {false, true}) {
    // The colour tables are read back and passed in again with the flag, so the round does not
    // depend on whether use_settings keeps settings it is not given.
    use_settings({{"category_ignorecase", Value(ignorecase)},
                  {"category_colors", mobrin::Configs.get("category_colors")},
                  {"calendar_colors", mobrin::Configs.get("calendar_colors")}});
    auto w = window_on("5/1/2025");
    day = 1;
    for (const Case& c : cases) {
      // The day advances before the skip below, so a case keeps the day it was stored under. The
      // third case, WORK with case ignored, is looked up on 3 May although the first two are
      // skipped in that round.
      const int d = day++;
      if (c.ignorecase != ignorecase) continue;
      const auto entries = entries_in(frame_of(w, d));
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(option(entries[0], "-background"), c.bg) << c.category << " " << c.calendar;
      EXPECT_EQ(option(entries[0], "-foreground"), c.fg) << c.category << " " << c.calendar;
      EXPECT_EQ(option(entries[0], "-insertbackground"), c.fg) << c.category;
      EXPECT_EQ(option(entries[0], "-relief"), "ridge");
      // The class-level choice agrees with what the fill applied.
      const Value picked = MonthWindow::pick_event_color(c.category, c.calendar);
      // The choice comes back as it stands in the settings, a text or a pair, so the background is
      // either the text itself or the first element.
      EXPECT_EQ(picked.is_text() ? picked.as_text() : picked.as_sequence()[0].as_text(), c.bg);
    }
    mobrin::close_all_month_windows();
  }
}

// The number and the sequence of three have the wrong shape. The pair has the right shape and
// fails only when Tk is given its text colour, so only the fg error is looked for there.
TEST_F(EventEntriesTest, ColourOfAnotherKindIsReportedAndTriedAsBackground) {
  use_settings({{"calendar_colors",
                 Value(Value::Mapping{{"num.ics", Value(5)},
                                      {"triple.ics", Value(Value::Sequence{Value("red"), Value("blue"),
                                                                           Value("green")})},
                                      {"badfg.ics", pair("pink", "notacolour")}})}});
  put_event(Edate(6, 1, 2025), "num.ics", "five");
  put_event(Edate(6, 2, 2025), "triple.ics", "three colours");
  put_event(Edate(6, 3, 2025), "badfg.ics", "bad text colour");
  // Declared outside the lambda so that the window outlives the capture and its entries can be
  // read afterwards.
  mobrin::MonthWindowPtr w;
  const auto lines = stdout_lines([&] { w = window_on("6/1/2025"); });
  // Counts whole lines that match exactly, so a warning printed twice fails just as a missing one
  // does.
  auto has = [&](const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
  };
  EXPECT_EQ(has("Warning: color setting: 5 is not str=bg or tuple=(bg, fg)"), 1);
  EXPECT_EQ(has("Warning: color setting: ('red', 'blue', 'green') is not str=bg or tuple=(bg, fg)"), 1);
  // The number is reported a second time here: after the warning about its shape it is still tried
  // as a background, and Tk refuses it.
  EXPECT_EQ(has("Error in bg color setting: 5 - default used"), 1);
  EXPECT_EQ(has("Error in fg color setting: 'notacolour' - default used"), 1);
  const auto five = entries_in(frame_of(w, 1));
  ASSERT_EQ(five.size(), 1u);
  EXPECT_EQ(option(five[0], "-background"), "white");
  EXPECT_EQ(option(five[0], "-foreground"), "black");
  const auto badfg = entries_in(frame_of(w, 3));
  ASSERT_EQ(badfg.size(), 1u);
  // Only the half that failed falls back: the pink background stays while the text turns black.
  EXPECT_EQ(option(badfg[0], "-background"), "pink");
  EXPECT_EQ(option(badfg[0], "-foreground"), "black");
  EXPECT_EQ(entry_text(badfg[0]), "bad text colour");
}

TEST_F(EventEntriesTest, SummariesShowLiterallyAndRunNothing) {
  const char* marker = "/tmp/mobrin-entries-pwned";
  ::unlink(marker);
  // These are texts that Tcl or Tk would act on in a script: a command in brackets, a variable,
  // unbalanced braces, a lone backslash, the percent fields of bindings, a semicolon and quotes.
  // The empty summary must still get an entry, and the last one checks text outside ASCII.
  const std::vector<std::string> summaries = {
      std::string("[exec touch ") + marker + "]", "$env(HOME)", "{", "}", "\\", "%W %X",
      "a;b \"q\"", "", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x9C\x93"};
  for (const auto& s : summaries) put_event(Edate(4, 7, 2025), "a.ics", s);
  auto w = window_on("4/7/2025");
  // All of them share a day and a calendar, so the stable sort keeps load order and the whole list
  // can be compared at once.
  EXPECT_EQ(texts(w, 7), summaries);
  // The file can exist only if the bracketed touch was run. It was unlinked at the start, so one
  // left by an earlier run cannot mislead the check.
  EXPECT_NE(::access(marker, F_OK), 0);
  // Characters above U+FFFF cannot be shown by Tk 8.6: the replacement character.
  mobrin::TkSupportsNonBMPs = false;
  // The byte F0 opens a four-byte UTF-8 sequence, which stands for a character above U+FFFF. The
  // whole sequence must come out as one replacement character, with the text on both sides kept.
  // The window is already open, so the event shows only after the refill.
  put_event(Edate(4, 8, 2025), "a.ics", "party \xF0\x9F\x8E\x89!");
  w->refill_display();
  EXPECT_EQ(texts(w, 8), std::vector<std::string>{"party \xEF\xBF\xBD!"});
}

// March has an event on each of its 31 days and April on two, so the page turn has to empty nearly
// all the cells it filled before.
TEST_F(EventEntriesTest, PagingLeavesNoEntryOfTheFormerMonth) {
  for (int d = 1; d <= 31; ++d) put_event(Edate(3, d, 2025), "a.ics", "march " + std::to_string(d));
  put_event(Edate(4, 2, 2025), "a.ics", "april 2");
  put_event(Edate(4, 30, 2025), "b.ics", "april 30");
  auto w = window_on("3/15/2025");
  const auto march = all_entries(w);
  EXPECT_EQ(march.size(), 31u);
  stdout_lines([&] { w->onNextMonthButton(); });
  const auto april = all_entries(w);
  ASSERT_EQ(april.size(), 2u);
  EXPECT_EQ(entry_text(april[0]), "april 2");
  EXPECT_EQ(entry_text(april[1]), "april 30");
  // Entry names are reused cell by cell, so a name may now belong to April.
  for (const auto& old : march)
    if (std::find(april.begin(), april.end(), old) == april.end()) {
      EXPECT_EQ(in().call({"winfo", "exists", old}), "0") << old;
    }
  // Every Entry below the grid is one of April's.
  std::istringstream kids(in().call({"winfo", "children", ".days"}));
  // The count goes through Tk's own lists of children and not through daywidgets, so an Entry that
  // the window has lost track of is counted too. Splitting the lists at blanks works because these
  // widget paths contain none.
  std::size_t count = 0;
  for (std::string cell; kids >> cell;) {
    std::istringstream inner(in().call({"winfo", "children", cell}));
    for (std::string k; inner >> k;)
      if (in().call({"winfo", "class", k}) == "Entry") ++count;
  }
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(w->entry_count(), 2u);
}

// Both records have the same uid, day and calendar, so the mapping between records and entries
// cannot go by uid alone: each twin needs its own widget, and removing one must leave the other in
// place.
TEST_F(EventEntriesTest, RecordsSharingAUidStayReachable) {
  const Edate day(4, 1, 2024);
  auto first = put_event(day, "a.ics", "first twin", "", "twin");
  auto second = put_event(day, "a.ics", "second twin", "", "twin");
  auto w = window_on("4/1/2024");
  const std::string e1 = w->entry_for(*first);
  const std::string e2 = w->entry_for(*second);
  ASSERT_FALSE(e1.empty());
  ASSERT_FALSE(e2.empty());
  EXPECT_NE(e1, e2);
  EXPECT_EQ(entry_text(e1), "first twin");
  EXPECT_EQ(entry_text(e2), "second twin");
  // The optional second argument of record_for_entry receives the date under which the entry is
  // shown.
  Edate shown;
  ASSERT_NE(w->record_for_entry(e2, &shown), nullptr);
  EXPECT_EQ(*w->record_for_entry(e2), second);
  EXPECT_EQ(shown, day);

  w->remove_entry(*first);
  EXPECT_EQ(in().call({"winfo", "exists", e1}), "0");
  // The empty string is the answer for a record that has no entry. The other twin must keep the
  // widget it had, not get a new one.
  EXPECT_EQ(w->entry_for(*first), "");
  EXPECT_EQ(w->entry_for(*second), e2);
  EXPECT_EQ(texts(w, 1), std::vector<std::string>{"second twin"});
}

// Runs the same entry through both click modes. What the handlers print tells which of them a
// binding has reached.
TEST_F(EventEntriesTest, EntryBindingsReachTheHandlersAndKeepEntryBehaviour) {
  auto record = put_event(Edate(3, 12, 2025), "a.ics", "meeting");
  for (const char* mode : {"mouse", "touch"}) {
    use_settings({{"clickmode", Value(mode)}});
    auto w = window_on("3/12/2025");
    // Lets Tk lay out and map the new window before events are sent to the entry.
    in().update();
    const auto entries = entries_in(frame_of(w, 12));
    ASSERT_EQ(entries.size(), 1u);
    const std::string& e = entries[0];
    // Runs one Tcl command and returns the lines printed meanwhile. The update is inside the
    // capture, so output from handlers that wait for the event loop is caught as well.
    auto fire = [&](std::vector<tk::Word> words) {
      return stdout_lines([&] {
        in().call(words);
        in().update();
      });
    };
    using V = std::vector<std::string>;
    // While a dialog runs, the guarded handlers only say they dropped the
    // click: enough to see that the binding reached them, without a dialog.
    mobrin::modal_dialog_open = true;
    EXPECT_EQ(fire({"event", "generate", e, "<Button-3>", "-rootx", 10, "-rooty", 20}),
              V{"Spurious Event RightClick"});
    // Tk sends key events to the window that has the focus, so the entry needs it before Return is
    // generated below.
    in().call({"focus", "-force", e});
    in().update();
    // In mouse mode a single press prints nothing and only the second one reaches the left-click
    // handler; in touch mode the first press already does.
    if (std::string(mode) == "mouse") {
      // The first press of a double click is Tk's own (placing the cursor).
      EXPECT_TRUE(fire({"event", "generate", e, "<ButtonPress-1>"}).empty());
      // Ends the first click, so that the next press follows as it does in a real double click.
      in().call({"event", "generate", e, "<ButtonRelease-1>"});
      EXPECT_EQ(fire({"event", "generate", e, "<ButtonPress-1>"}), V{"Spurious Event LeftClick"});
      in().call({"event", "generate", e, "<ButtonRelease-1>"});
      // The flag is global and is cleared in both branches, otherwise it would still be set for
      // the Return check and for the next round of the loop.
      mobrin::modal_dialog_open = false;
      // The summary is edited in place and committed by Return.
      in().call({e, "insert", "end", "!"});
      EXPECT_EQ(fire({"event", "generate", e, "<Return>"}), V{"Got Event Return"});
      EXPECT_EQ(record->summary, "meeting!");
    } else {
      EXPECT_EQ(fire({"event", "generate", e, "<ButtonPress-1>"}), V{"Spurious Event LeftClick"});
      mobrin::modal_dialog_open = false;
      // Return must print nothing here: in touch mode no text typed in place is committed.
      EXPECT_TRUE(fire({"event", "generate", e, "<Return>"}).empty());
    }
    mobrin::close_all_month_windows();
  }
}

// A default-built Value stands for a missing setting, as the expected warning shows: it calls the
// attribute missing and gives None as the default.
TEST_F(EventEntriesTest, MissingSettingsWarnOncePerEntry) {
  use_settings({{"daysfont", Value()}, {"calendar_colors", Value()}});
  put_event(Edate(8, 5, 2025), "a.ics", "one");
  put_event(Edate(8, 6, 2025), "a.ics", "two");
  put_event(Edate(8, 6, 2025), "b.ics", "three");
  const auto lines = stdout_lines([&] { window_on("8/5/2025"); });
  auto count = [&](const char* key) {
    return std::count(lines.begin(), lines.end(),
                      std::string("Warning: module mobrin_configs missing attribute \"") + key +
                          "\"; using default: None");
  };
  // 42 day-number labels at construction, then the three entries of August.
  EXPECT_EQ(count("daysfont"), mobrin::GRID_CELLS + 3);
  // Labels have no calendar colour to look up, so this count is one for each event: 3, against 42
  // + 3 = 45 for the font.
  EXPECT_EQ(count("calendar_colors"), 3);
}

// A lone opening brace is not a valid Tcl list, so Tk refuses it as a font. Each widget has to
// recover for itself: if the first refusal ended the fill, the entry of 2 September would not
// appear.
TEST_F(EventEntriesTest, RefusedFontFallsBackPerEntryAndTheFillCompletes) {
  use_settings({{"daysfont", Value("{")}});
  put_event(Edate(9, 1, 2025), "a.ics", "one");
  put_event(Edate(9, 2, 2025), "a.ics", "two");
  mobrin::MonthWindowPtr w;
  // The window is created inside the capture because the day-number labels are made at that point
  // and report the bad font too.
  const auto lines = stdout_lines([&] { w = MonthWindow::create("."); w->onGoToDate("9/1/2025"); });
  EXPECT_EQ(texts(w, 1), std::vector<std::string>{"one"});
  EXPECT_EQ(texts(w, 2), std::vector<std::string>{"two"});
  const auto e = entries_in(frame_of(w, 2))[0];
  // Asks Tk for the size the font resolves to, so the check does not depend on how the fallback is
  // written in the option.
  EXPECT_EQ(in().call({"font", "actual", option(e, "-font"), "-size"}), "9");
  // One report per widget: the 42 day-number labels and the two entries.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Error in font setting: '{' - default used"),
            mobrin::GRID_CELLS + 2);
}

// The clone is turned to April while the first window stays on March, so the same call must add an
// entry in one window and do nothing in the other.
TEST_F(EventEntriesTest, NewEventsAreAddedOnlyWhereTheirMonthIsShown) {
  put_event(Edate(3, 12, 2025), "z.ics", "already there");
  auto main = window_on("3/12/2025");
  auto clone = main->onClone();
  stdout_lines([&] { clone->onNextMonthButton(); });
  auto added = put_event(Edate(3, 12, 2025), "a.ics", "added later");
  // The event is already in the store at this point. Both windows are called, and each decides by
  // its own month whether to show it.
  for (const auto& w : mobrin::OpenMonthWindows) w->show_new_event(Edate(3, 12, 2025), added);
  // At the bottom of its cell, out of sort order, until the next fill.
  EXPECT_EQ(texts(main, 12), (std::vector<std::string>{"already there", "added later"}));
  EXPECT_EQ(main->entry_for(*added), entries_in(frame_of(main, 12))[1]);
  EXPECT_EQ(clone->entry_for(*added), "");
  // Looks at day 12 of the clone's own month, 12 April, where an entry placed by its day number
  // alone would end up.
  EXPECT_TRUE(entries_in(clone->daywidgets[clone->viewdate.day_to_index(12)].frame).empty());
  main->refill_display();
  // The refill sorts by calendar name, which moves a.ics ahead of z.ics.
  EXPECT_EQ(texts(main, 12), (std::vector<std::string>{"added later", "already there"}));
}

// These functions take a widget path and need no month window, so they are tried on a listbox and
// an entry made directly under the root.
TEST_F(EventEntriesTest, ListItemsAndExistingEntriesRecolour) {
  use_settings({{"category_colors", Value(Value::Mapping{{"fun", pair("orange", "purple")}})}});
  const std::string list = in().new_path(".", "list");
  in().call({"listbox", list});
  in().call({list, "insert", "end", "a", "b"});
  // Item indexes start at 0, so this colours b by its category. Item a, further down, has a
  // category and calendar that match nothing and gets the default.
  MonthWindow::colorize_listitem(list, 1, "fun", "x.ics");
  EXPECT_EQ(in().call({list, "itemcget", 1, "-background"}), "orange");
  EXPECT_EQ(in().call({list, "itemcget", 1, "-foreground"}), "purple");
  MonthWindow::colorize_listitem(list, 0, "dull", "x.ics");
  EXPECT_EQ(in().call({list, "itemcget", 0, "-background"}), "white");

  const std::string entry = in().new_path(".", "entry");
  in().call({"entry", entry});
  MonthWindow::colorize_event(entry, "fun", "x.ics");
  EXPECT_EQ(option(entry, "-background"), "orange");
  EXPECT_EQ(option(entry, "-foreground"), "purple");
  // The insertion cursor follows the text colour, so it can be seen on the chosen background as
  // well as the text can.
  EXPECT_EQ(option(entry, "-insertbackground"), "purple");
}

// A page turn fills the entries already standing in a cell again; what a
// user sees must be exactly what fresh entries would show.
TEST_F(EventEntriesTest, PageTurnsRefillStandingEntriesAsFreshOnesWouldShowThem) {
  // The value of bad has the right shape but names no colour Tk knows, which drives the case where
  // an entry is refused its colour in the middle of a refill.
  use_settings({{"category_colors", Value(Value::Mapping{{"red", Value("red")},
                                                         {"pair", pair("navy", "white")},
                                                         {"bad", Value("no-such-colour")}})}});
  // March and November 2025 both start on a Saturday: day d sits in the same cell.
  for (int d = 1; d <= 3; ++d)
    put_event(Edate(3, 1, 2025), "a.ics", "march " + std::to_string(d), d == 2 ? "red" : "");
  // Nothing falls on 2 November, so the cell of day 2 has to go from one entry to none while that
  // of day 1 grows from three to four.
  put_event(Edate(3, 2, 2025), "a.ics", "march second day", "pair");
  put_event(Edate(11, 1, 2025), "a.ics", "nov A", "pair");
  put_event(Edate(11, 1, 2025), "a.ics", "nov B", "bad");  // refused: made afresh
  put_event(Edate(11, 1, 2025), "a.ics", "nov C", "red");
  put_event(Edate(11, 1, 2025), "a.ics", "nov D");
  auto w = window_on("3/1/2025");
  // Taken as a copy, since frame_of returns a reference into the window. The comparison after the
  // page turn then shows that day 1 really uses the same cell in both months.
  const std::string cell1 = frame_of(w, 1);
  const std::vector<std::string> march_names = entries_in(cell1);
  ASSERT_EQ(march_names.size(), 3u);
  // The user is typing into an entry when the page turns.
  in().call({"focus", "-force", march_names[1]});
  // Unsaved text, a selection and the focus belong to the March event being edited; none of them
  // may pass to the November event that takes over the entry.
  in().call({march_names[1], "insert", "end", " typed"});
  in().call({march_names[1], "selection", "range", 0, 3});
  in().call({"update"});
  // Without the focus really being here, the later check that it has left would pass without
  // testing anything.
  ASSERT_EQ(in().call({"focus"}), march_names[1]);
  stdout_lines([&] { w->onGoToDate("11/1/2025"); });
  ASSERT_EQ(frame_of(w, 1), cell1);
  EXPECT_EQ(texts(w, 1), (std::vector<std::string>{"nov A", "nov B", "nov C", "nov D"}));
  EXPECT_EQ(texts(w, 2), std::vector<std::string>{}) << "no event on 2 November";
  const auto november = entries_in(cell1);
  // Only the first name is compared, because the second entry is made afresh when its colour is
  // refused.
  EXPECT_EQ(november[0], march_names[0]) << "the first entry was kept";
  EXPECT_EQ(option(november[0], "-background"), "navy");
  EXPECT_EQ(option(november[0], "-foreground"), "white");
  EXPECT_EQ(option(november[1], "-background"), "white") << "refused colour: the default";
  EXPECT_EQ(option(november[2], "-background"), "red");
  EXPECT_EQ(option(november[2], "-foreground"), "black");
  EXPECT_EQ(option(november[3], "-background"), "white");
  for (const auto& e : november) {
    // An entry just filled has no selection, its cursor behind the last character and its view at
    // the start. A reused one must look the same.
    EXPECT_EQ(in().call({e, "selection", "present"}), "0") << e;
    EXPECT_EQ(in().call({e, "index", "insert"}), in().call({e, "index", "end"})) << e;
    // xview returns two fractions, the first being the left edge of the visible part. stod reads
    // that number and stops at the blank after it.
    EXPECT_EQ(std::stod(in().call({e, "xview"})), 0.0) << e << ": scrolled to the start";
  }
  in().call({"update"});
  // If the focus stayed on one of these entries, the next keys typed would change a different
  // event.
  EXPECT_EQ(std::find(november.begin(), november.end(), in().call({"focus"})), november.end())
      << "the focus left the entry that now shows another event";
  // Every entry maps to the record it shows, and back.
  for (const auto& e : november) {
    const auto* record = w->record_for_entry(e);
    ASSERT_NE(record, nullptr) << e;
    EXPECT_EQ((*record)->summary, entry_text(e));
    EXPECT_EQ(w->entry_for(**record), e);
  }

  // Paging to and fro uses no ever-new names.
  std::set<std::string> names(november.begin(), november.end());
  for (int round = 0; round < 3; ++round) {
    stdout_lines([&] { w->onGoToDate("3/1/2025"); });
    EXPECT_EQ(texts(w, 1), (std::vector<std::string>{"march 1", "march 2", "march 3"}));
    EXPECT_EQ(option(entries_in(cell1)[1], "-background"), "red");
    stdout_lines([&] { w->onGoToDate("11/1/2025"); });
    EXPECT_EQ(texts(w, 1), (std::vector<std::string>{"nov A", "nov B", "nov C", "nov D"}));
    for (const auto& e : entries_in(cell1)) names.insert(e);
  }
  // The set started with November's four names and took in those of three more turns to that
  // month. Had any refill made up a new name, for instance for nov B, the size would exceed 4.
  EXPECT_EQ(names.size(), 4u);

  // An entry removed and one added after the fill: the next fill still
  // stacks the cell in order, under names not in use.
  w->remove_entry(**w->record_for_entry(entries_in(cell1)[1]));
  // The record is stored under 1 June 2030 but shown on 1 November, so no fill of either month can
  // find it. It stands last in the cell now and must be gone after the next turn.
  w->show_new_event(Edate(11, 1, 2025), put_event(Edate(6, 1, 2030), "a.ics", "added"));
  EXPECT_EQ(texts(w, 1), (std::vector<std::string>{"nov A", "nov C", "nov D", "added"}));
  stdout_lines([&] { w->onGoToDate("3/1/2025"); });
  EXPECT_EQ(texts(w, 1), (std::vector<std::string>{"march 1", "march 2", "march 3"}));
  stdout_lines([&] { w->onGoToDate("11/1/2025"); });
  // nov B is back because only its entry was removed, not its record.
  EXPECT_EQ(texts(w, 1), (std::vector<std::string>{"nov A", "nov B", "nov C", "nov D"}));
  const auto last = entries_in(cell1);
  // A set drops duplicates, so a size of 4 means that the four entries have four different names.
  EXPECT_EQ(std::set<std::string>(last.begin(), last.end()).size(), 4u);
}

// A fill skips giving a kept entry colours it already has; an entry
// recoloured by an edit in between must still get the right ones.
TEST_F(EventEntriesTest, EntryRecolouredByAnEditGetsItsColoursOnTheNextFill) {
  use_settings({{"category_colors", Value(Value::Mapping{{"red", Value("red")},
                                                         {"blue", Value("blue")}})}});
  auto march = put_event(Edate(3, 1, 2025), "a.ics", "march", "red");
  // Red again, as in March. A fill that compared only with the colour it last applied itself would
  // see no difference and leave the blue of the edit standing.
  put_event(Edate(11, 1, 2025), "a.ics", "november", "red");
  auto w = window_on("3/1/2025");
  const std::string entry = w->entry_for(*march);
  ASSERT_EQ(option(entry, "-background"), "red");
  // Gives blue as the category while the summary stays the same. The window recolours the standing
  // entry at once, without a fill.
  mobrin::notify_windows(mobrin::StoreChange::updated(march, march->summary, "blue"));
  ASSERT_EQ(option(entry, "-background"), "blue");
  stdout_lines([&] { w->onGoToDate("11/1/2025"); });
  // A new entry would be red in any case, so the test first makes sure that the same widget is
  // still in use.
  ASSERT_EQ(entries_in(frame_of(w, 1)), std::vector<std::string>{entry}) << "the entry was kept";
  EXPECT_EQ(entry_text(entry), "november");
  EXPECT_EQ(option(entry, "-background"), "red");
}

// A change the windows are told only as "everything" (a calendar read again)
// must leave every open window showing the table as it now stands, each on
// its own month, with nothing of what went before.
TEST_F(EventEntriesTest, EverythingChangedRefillsEveryOpenWindow) {
  auto kept = put_event(Edate(3, 4, 2025), "a.ics", "kept");
  auto gone = put_event(Edate(3, 4, 2025), "a.ics", "gone");
  put_event(Edate(4, 9, 2025), "a.ics", "april");
  auto main = window_on("3/1/2025");
  // The clone moves on to April, so the one notification has to refill two windows that show
  // different months.
  auto clone = main->onClone();
  stdout_lines([&] { clone->onNextMonthButton(); });
  ASSERT_EQ(texts(main, 4), (std::vector<std::string>{"kept", "gone"}));

  // Changed behind the windows' backs, as a reload does.
  mobrin::EventsTable.at(Edate(3, 4, 2025)).erase(gone->uid);
  // The changes differ in kind and none is announced: a record removed, one renamed in place, one
  // added to each month and a whole day taken out of the table.
  kept->summary = "kept, renamed";
  put_event(Edate(3, 4, 2025), "0.ics", "new first");
  put_event(Edate(4, 30, 2025), "a.ics", "new in april");
  // Erases the day itself and not just its event, so the clone's refill meets a date the table no
  // longer has.
  mobrin::EventsTable.erase(Edate(4, 9, 2025));
  mobrin::notify_windows(mobrin::StoreChange::everything());

  // The calendar 0.ics sorts before a.ics, so the new event leads the cell although it was added
  // after the other.
  EXPECT_EQ(texts(main, 4), (std::vector<std::string>{"new first", "kept, renamed"}));
  // The test still holds the erased record, so it can ask for it; the window must have dropped its
  // mapping.
  EXPECT_EQ(main->entry_for(*gone), "");
  EXPECT_EQ(texts(clone, 9), std::vector<std::string>{});
  EXPECT_EQ(texts(clone, 30), std::vector<std::string>{"new in april"});
  EXPECT_EQ(main->entry_count(), 2u);
  EXPECT_EQ(clone->entry_count(), 1u);
}

