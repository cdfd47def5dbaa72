// The two Find dialogs under the real Tk, over calendars loaded from files:
// building the inputs dialog, searching from it, the no-match popup, the
// matches dialog's header and order, picks that move their own window, the
// live table, and the dialogs closing with their month window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "find/find_inputs_dialog.h"
#include "find/find_matches_dialog.h"
#include "find_fixture.h"
#include "gui/tk/command.h"
#include "store/edit.h"
#include "store/tables.h"
#include "support/gui_fixture.h"

using namespace mobrin;
using findtest::Ev;
using findtest::FindTest;
using testsupport::option;

namespace {

// Drives the Find dialogs through Tk as a user would, over six events loaded from two calendar
// files. A test opens a month window, opens an inputs dialog on it, types a text, picks a field
// and searches; a search with matches opens a new matches window, one without shows a popup.
// Results are read back from the widgets, and picks are checked by the month their window then
// shows. The dialog pointers are shared, so a test must drop its own before it can check that a
// closed dialog is freed.
const char* const INPUTS_TITLE = "Mobrin 3.0 - Find: Inputs";
// Dialogs are looked up by title, so a title changed in the program must be changed here too, or
// the lookups come back empty.
const char* const MATCHES_TITLE = "Mobrin 3.0 - Find: Matches";

class FindDialogs : public FindTest {
 protected:
  // Both files must be written before load() reads the folder. The events are chosen to overlap:
  // "dentist" is in one summary and one description, 7 March is in both calendars, and the year
  // 812 tests short years.
  void SetUp() override {
    FindTest::SetUp();
    write_calendar("work.ics", {{"20250307", "Dentist check", "room 4", "health"},
                                {"20250310", "Team meeting", "Agenda: budget"},
                                {"20241231", "Year end party", "bring DENTIST photos"}});
    write_calendar("home.ics", {{"20250307", "Garden day"},
                                {"20250101", "Neujahr in Zürich", "Große Straße", "Fest"},
                                {"08120115", "Old times"}});
    load();
  }

  // Opens an inputs dialog, types `text`, picks `mode` and presses Return.
  std::shared_ptr<FindInputsDialog> search(MonthWindow& w, const std::string& text,
                                           const std::string& mode = "All") {
    // open() gives a weak pointer, and locking it makes the test a part owner while it holds the
    // result. The check is an EXPECT followed by a null return, because ASSERT cannot be used in a
    // function that returns a value.
    auto dialog = FindInputsDialog::open(w).lock();
    EXPECT_TRUE(dialog);
    if (!dialog) return dialog;
    type_and_search(*dialog, text, mode);
    return dialog;
  }
  // Empties the entry first, so the same dialog can be used for several searches. A search that
  // finds nothing opens a message box, so a test expecting that must arrange the answer before
  // calling this.
  void type_and_search(FindInputsDialog& dialog, const std::string& text,
                       const std::string& mode) {
    in().call({dialog.searchfor, "delete", 0, "end"});
    in().call({dialog.searchfor, "insert", 0, text});
    dialog.modevar->set(mode);
    in().call({"update"});
    // Tk sends generated key events to the window that has the focus, so the entry is forced to
    // take it first; otherwise Return could go to another widget.
    in().call({"focus", "-force", dialog.searchfor});
    in().call({"event", "generate", dialog.searchfor, "<Return>"});
    in().call({"update"});
  }
  std::vector<std::string> matches_windows(const MonthWindow& w) {
    return findtest::windows_titled(w.root, MATCHES_TITLE);
  }
  std::string header_of(const std::string& matcheswin) {
    return option(matcheswin + ".header", "-text");
  }
  // Looks for the child that itself holds a ".list" widget, so the frame's own name does not
  // matter. Splitting at blanks works as long as the widget paths contain none. Returns an empty
  // string if there is no such child.
  std::string listbox_of(const std::string& matcheswin) {
    tk::Interp& i = in();
    std::istringstream children(i.call({"winfo", "children", matcheswin}));
    for (std::string c; children >> c;)
      if (i.exists(c + ".list")) return c + ".list";
    return "";
  }
  std::string month_of(const MonthWindowPtr& w) { return option(w->monthlabel, "-text"); }
};

TEST_F(FindDialogs, InputsDialogIsBuiltNonModalOverItsWindow) {
  auto w = main_window();
  auto dialog = FindInputsDialog::open(*w).lock();
  ASSERT_TRUE(dialog);
  in().call({"update"});
  EXPECT_FALSE(dialog->modal);
  // The window is already known to be the only one with this title, so a second dialog opened by
  // mistake would fail here as well.
  EXPECT_EQ(findtest::windows_titled(".", INPUTS_TITLE), std::vector<std::string>{dialog->dialogwin});
  EXPECT_EQ(in().call({"grab", "current"}), "") << "a Find dialog takes no grab";
  // With no handler set, Tk's default applies and closing the window destroys it.
  EXPECT_EQ(in().call({"wm", "protocol", dialog->dialogwin, "WM_DELETE_WINDOW"}), "");
  // Colours are compared as RGB values, so a name and a number for the same colour count as equal.
  EXPECT_EQ(testsupport::rgb(option(dialog->dialogwin, "-background")),
            testsupport::rgb("lightyellow"));

  const std::string inputs = dialog->dialogwin + ".inputs";
  EXPECT_EQ(option(inputs + ".label0", "-text"), "Text to find:");
  EXPECT_EQ(option(inputs + ".label1", "-text"), "Field to search:");
  EXPECT_EQ(option(dialog->searchfor, "-width"), "30");
  EXPECT_EQ(testsupport::rgb(option(dialog->searchfor, "-background")), testsupport::rgb("white"));
  EXPECT_EQ(testsupport::rgb(option(dialog->searchfor, "-foreground")), testsupport::rgb("navy"));
  EXPECT_EQ(testsupport::rgb(option(dialog->searchfor, "-insertbackground")),
            testsupport::rgb("navy"));
  EXPECT_EQ(option(dialog->searchfor, "-font"), "{DejaVu Sans} 10 normal");
  EXPECT_NE(in().call({"grid", "info", dialog->searchfor}).find("-column 1 -row 0"),
            std::string::npos);

  // The field menu: preset to All, the five choices in order.
  EXPECT_EQ(dialog->modevar->get(), "All");
  const std::string menu = inputs + ".mode.menu";
  std::vector<std::string> choices;
  // "end" gives the index of the last entry, not the count: 4 for five choices, hence the loop's
  // "<=".
  const int last = std::stoi(in().call({menu, "index", "end"}));
  for (int i = 0; i <= last; ++i) choices.push_back(in().call({menu, "entrycget", i, "-label"}));
  EXPECT_EQ(choices, (std::vector<std::string>{"Summary", "Description", "Category", "Calendar", "All"}));
  // Indexes start at 0, so 3 is the fourth choice, Calendar. Invoking the entry must also set the
  // variable the search reads.
  in().call({menu, "invoke", 3});
  EXPECT_EQ(dialog->modevar->get(), "Calendar");

  EXPECT_EQ(option(dialog->dialogwin + ".toolbar.search", "-text"), "Search");
  EXPECT_EQ(option(dialog->dialogwin + ".toolbar.cancel", "-text"), "Cancel");
  EXPECT_NE(in().call({"pack", "info", dialog->dialogwin + ".toolbar"}).find("-side bottom"),
            std::string::npos);
  // The entry is the dialog's focus window: it has the keys whenever the
  // dialog has them.
  EXPECT_EQ(in().call({"focus", "-lastfor", dialog->dialogwin}), dialog->searchfor);
}

TEST_F(FindDialogs, TheFindButtonOpensTheInputsDialogWithoutATraceLine) {
  // The opener is static and outlives the window, so it is set back to null below, before the
  // checks, to keep it from reaching later tests.
  MonthWindow::find_opener = open_find_dialog;
  auto w = main_window();
  const auto lines =
      testsupport::stdout_lines([&] { in().call({".topbar.find", "invoke"}); });
  MonthWindow::find_opener = nullptr;
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(findtest::windows_titled(".", INPUTS_TITLE).size(), 1u);
}

TEST_F(FindDialogs, ReturnSearchesAndEachSearchOpensItsOwnMatchesDialog) {
  auto w = main_window();
  // Matches the summary "Dentist check" and the description "bring DENTIST photos". The later
  // search in Summary alone finds just the first, which also checks the singular "1 match".
  auto dialog = search(*w, "DENTIST");
  auto first = matches_windows(*w);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(header_of(first[0]), "2 matches for \"DENTIST\" in All");
  EXPECT_EQ(findtest::listbox_lines(listbox_of(first[0])),
            (std::vector<std::string>{" 2025-Mar-07 (work.ics) ", " 2024-Dec-31 (work.ics) "}));
  // The inputs dialog stays, with its inputs, for the next search.
  EXPECT_TRUE(dialog->is_open());
  EXPECT_EQ(in().call({dialog->searchfor, "get"}), "DENTIST");

  // The Search button does the same; a second dialog opens beside the first.
  in().call({dialog->searchfor, "delete", 0, "end"});
  in().call({dialog->searchfor, "insert", 0, "dentist"});
  dialog->modevar->set("Summary");
  in().call({dialog->dialogwin + ".toolbar.search", "invoke"});
  auto both = matches_windows(*w);
  ASSERT_EQ(both.size(), 2u);
  // The order in which the windows are listed is not assumed: the second dialog is whichever one
  // was not there before.
  const std::string second = both[0] == first[0] ? both[1] : both[0];
  EXPECT_EQ(header_of(second), "1 match for \"dentist\" in Summary");
  // The first dialog still shows its own search; a later one does not rewrite it.
  EXPECT_EQ(header_of(first[0]), "2 matches for \"DENTIST\" in All");
}

TEST_F(FindDialogs, NoMatchPopupNamesTheSearchAndGivesTheFocusBack) {
  auto w = main_window();
  auto dialog = FindInputsDialog::open(*w).lock();
  auto seen = std::make_shared<std::vector<testsupport::SeenBox>>();
  // The answer is arranged before the search, since the popup waits for a button and would hold up
  // the test.
  testsupport::answer_message_boxes(dialog->dialogwin, {"ok"}, seen);
  // Brackets, a dollar sign and an open brace all mean something to Tcl. The text must reach the
  // message unchanged, neither run as a command nor replaced as a variable.
  type_and_search(*dialog, "[set x 1] $y {", "Summary");
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].title, "Mobrin: no matches found");
  EXPECT_EQ((*seen)[0].message, "No matches found for \"[set x 1] $y {\" in Summary.");
  EXPECT_TRUE(matches_windows(*w).empty());
  EXPECT_TRUE(dialog->is_open());
  // The focus is given back through the X server: Tk reports it once the
  // server's FocusIn has been read, which on a busy machine takes a moment.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // Comparing from position 0 accepts the dialog or a widget inside it. The loop handles events
  // between short sleeps and gives up after three seconds, leaving the check below to fail.
  while (in().call({"focus"}).rfind(dialog->dialogwin, 0) != 0 && std::chrono::steady_clock::now() < deadline) {
    in().update();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(in().call({"focus"}).rfind(dialog->dialogwin, 0), 0u);
}

TEST_F(FindDialogs, EmptyTextAndCalendarModeMatchEveryEvent) {
  auto w = main_window();
  auto dialog = search(*w, "", "All");
  dialog->modevar->set("Calendar");
  // The entry is still empty from the first search, so nothing needs deleting before the insert.
  in().call({dialog->searchfor, "insert", 0, ".ICS"});
  in().call({dialog->dialogwin + ".toolbar.search", "invoke"});
  auto windows = matches_windows(*w);
  ASSERT_EQ(windows.size(), 2u);
  std::vector<std::string> headers = {header_of(windows[0]), header_of(windows[1])};
  // Sorted because the window order is not assumed; the quote in the empty search sorts before the
  // dot of ".ICS". Both searches match all six events, so either listbox will do for the check
  // below.
  std::sort(headers.begin(), headers.end());
  EXPECT_EQ(headers, (std::vector<std::string>{"6 matches for \"\" in All",
                                               "6 matches for \".ICS\" in Calendar"}));
  // Newest first; on 7 March the calendar whose name sorts later comes first;
  // the year 812 keeps its place with blanks.
  EXPECT_EQ(findtest::listbox_lines(listbox_of(windows[0])),
            (std::vector<std::string>{" 2025-Mar-10 (work.ics) ", " 2025-Mar-07 (work.ics) ",
                                      " 2025-Mar-07 (home.ics) ", " 2025-Jan-01 (home.ics) ",
                                      " 2024-Dec-31 (work.ics) ", "  812-Jan-15 (home.ics) "}));
}

TEST_F(FindDialogs, NonAsciiAndFieldsOfLoadedEvents) {
  auto w = main_window();
  // An empty header marks a case that must find nothing and show the popup instead. "party\nbring"
  // spans the end of a summary and the start of its description, which All joins with a newline;
  // "partybring" lacks that newline and fails.
  struct Case {
    const char* text;
    const char* mode;
    const char* header;
  } cases[] = {
      {"ZÜRICH", "Summary", "1 match for \"ZÜRICH\" in Summary"},
      {"STRASSE", "Description", ""},  // lower-casing, not folding: ß stays ß
      {"GROẞE STRAẞE", "Description", "1 match for \"GROẞE STRAẞE\" in Description"},
      {"fest", "Category", "1 match for \"fest\" in Category"},
      {"party\nbring", "All", "1 match for \"party\nbring\" in All"},
      {"partybring", "All", ""},
  };
  for (const Case& c : cases) {
    auto seen = std::make_shared<std::vector<testsupport::SeenBox>>();
    auto dialog = FindInputsDialog::open(*w).lock();
    if (!*c.header) testsupport::answer_message_boxes(dialog->dialogwin, {"ok"}, seen);
    type_and_search(*dialog, c.text, c.mode);
    auto windows = matches_windows(*w);
    if (*c.header) {
      ASSERT_EQ(windows.size(), 1u) << c.text;
      EXPECT_EQ(header_of(windows[0]), c.header);
    } else {
      EXPECT_TRUE(windows.empty()) << c.text;
      EXPECT_EQ(seen->size(), 1u) << c.text;
    }
    // Matches windows outlive their search, so they are destroyed here; otherwise the next case
    // would count them too.
    for (const auto& m : windows) in().call({"destroy", m});
    dialog->onCancel();
  }
}

TEST_F(FindDialogs, EventsChangedInThisRunAreFoundAsTheyNowStand) {
  auto w = main_window();
  // Added.
  auto added = std::make_shared<EventData>();
  added->uid = "added-1";
  added->calendar = "home.ics";
  added->summary = "Piano lesson";
  add_event_data(Edate(4, 2, 2025), added);
  // Changed: the meeting becomes a piano recital.
  EventDataPtr meeting;
  // 10 March holds a single event, so the loop simply ends with that one.
  for (const auto& [uid, r] : EventsTable.at(Edate(3, 10, 2025))) meeting = r;
  ASSERT_TRUE(meeting);
  // The edit is made on a copy and passed along with the stored record, so the store still has the
  // old values when it applies the change.
  EventData typed = *meeting;
  typed.summary = "Piano recital";
  update_event_data(Edate(3, 10, 2025), meeting, typed);
  // Deleted: the garden day.
  EventDataPtr garden;
  // 7 March has an event in each calendar, so the right one is picked by its summary.
  for (const auto& [uid, r] : EventsTable.at(Edate(3, 7, 2025)))
    if (r->summary == "Garden day") garden = r;
  ASSERT_TRUE(garden);
  delete_event_data(Edate(3, 7, 2025), garden);

  search(*w, "PIANO", "Summary");
  auto windows = matches_windows(*w);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(findtest::listbox_lines(listbox_of(windows[0])),
            (std::vector<std::string>{" 2025-Apr-02 (home.ics) ", " 2025-Mar-10 (work.ics) "}));
  auto seen = std::make_shared<std::vector<testsupport::SeenBox>>();
  auto dialog = FindInputsDialog::open(*w).lock();
  testsupport::answer_message_boxes(dialog->dialogwin, {"ok"}, seen);
  type_and_search(*dialog, "garden", "All");
  EXPECT_EQ(seen->size(), 1u);
  // The one window left is from the "PIANO" search; the failed search added none.
  EXPECT_EQ(matches_windows(*w).size(), 1u);
}

TEST_F(FindDialogs, PicksMoveTheirOwnWindowEvenAfterTheEventIsDeleted) {
  auto mainw = main_window();
  // The main window is moved to a month of its own, so a pick that wrongly moved it instead of the
  // clone would show.
  mainw->onGoToDate("6/1/2021");
  MonthWindowPtr clone;
  testsupport::stdout_lines([&] { clone = mainw->onClone(); });
  search(*clone, "old times");
  auto windows = matches_windows(*clone);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(matches_windows(*mainw).empty());
  EXPECT_EQ(findtest::listbox_lines(listbox_of(windows[0])),
            std::vector<std::string>{"  812-Jan-15 (home.ics) "});

  // Delete the event, then pick its line: the window still goes there.
  for (const auto& [uid, r] : EventsTable.at(Edate(1, 15, 812))) {
    delete_event_data(Edate(1, 15, 812), r);
    break;
  }
  const auto lines = testsupport::stdout_lines(
      [&] { findtest::click_line(listbox_of(windows[0]), 0, true); });
  // The line needs only its date, so it still works with the event gone. The clone moves and the
  // main window stays in June 2021.
  EXPECT_EQ(month_of(clone), "January 812");
  EXPECT_EQ(clone->viewdate.day(), 15);
  EXPECT_EQ(month_of(mainw), "June 2021");
  ASSERT_FALSE(lines.empty());
  // The year is padded to four places, which leaves a blank before 812.
  EXPECT_EQ(lines.front(), "Got GoToDate: 1/15/ 812");
}

TEST_F(FindDialogs, ClosingACloneClosesItsFindDialogsAndLeavesNothingBehind) {
  auto mainw = main_window();
  search(*mainw, "dentist");  // the main window's dialogs stay throughout
  in().call({"update"});
  // Both counts are taken once the main window's dialogs are open, so that those are part of the
  // baseline and only what the clone adds has to disappear.
  const std::size_t commands_before = findtest::callback_commands();
  const std::size_t kept_before = tk::kept_window_count();

  MonthWindowPtr clone;
  testsupport::stdout_lines([&] { clone = mainw->onClone(); });
  const std::size_t commands_with_clone = findtest::callback_commands();
  std::weak_ptr<FindInputsDialog> inputs;
  {
    auto d = search(*clone, "party");
    inputs = d;
    type_and_search(*d, "meeting", "Summary");
  }
  EXPECT_EQ(findtest::windows_titled(clone->root, INPUTS_TITLE).size(), 1u);
  EXPECT_EQ(matches_windows(*clone).size(), 2u);
  EXPECT_FALSE(inputs.expired());

  clone->onQuit();
  // The test's pointer to the window must go as well before the counts are compared, and the
  // update lets Tk finish pending work.
  clone.reset();
  in().call({"update"});
  EXPECT_TRUE(inputs.expired());
  EXPECT_EQ(tk::kept_window_count(), kept_before);
  EXPECT_EQ(findtest::callback_commands(), commands_before);
  // Shows that the clone did register callbacks, so the equal counts above mean they were removed
  // and not that there were none.
  EXPECT_LT(commands_before, commands_with_clone);
  // The main window's dialog is still open although its returned pointer was dropped at once: the
  // test's pointer is not what keeps it alive.
  EXPECT_EQ(findtest::windows_titled(".", INPUTS_TITLE).size(), 1u);
  EXPECT_EQ(matches_windows(*mainw).size(), 1u);
}

TEST_F(FindDialogs, CancelAndWindowCloseEndTheDialogs) {
  auto w = main_window();
  in().call({"update"});
  const std::size_t commands_before = findtest::callback_commands();
  auto dialog = search(*w, "dentist");
  std::weak_ptr<FindInputsDialog> gone = dialog;
  // at() throws if the search opened no window, where plain indexing would be undefined.
  const std::string matcheswin = matches_windows(*w).at(0);
  in().call({dialog->dialogwin + ".toolbar.cancel", "invoke"});
  // Cancel closes the window, but the object lives until this last pointer goes.
  dialog.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_TRUE(findtest::windows_titled(".", INPUTS_TITLE).empty());
  // A matches dialog has no close handler: the window manager destroys it.
  EXPECT_EQ(in().call({"wm", "protocol", matcheswin, "WM_DELETE_WINDOW"}), "");
  // Stands in for the window manager's close, which without a handler ends in the same destroy.
  // The callbacks of both dialogs must then be gone.
  in().call({"destroy", matcheswin});
  in().call({"update"});
  EXPECT_EQ(findtest::callback_commands(), commands_before);
}

TEST_F(FindDialogs, WithTheKeyboardTheArrowsAndReturnPickAMatchAndEscapeCloses) {
  // The keyboard setting is turned on before the windows are built.
  testsupport::use_settings({{"icspath", Value(folder.string())},
                             {"keyboard", Value(true)},
                             {"eventdialogbg", Value("lightyellow")},
                             {"eventdialogfg", Value("navy")},
                             {"eventdialoginpbg", Value("white")},
                             {"eventdialogfont", Value("DejaVu Sans")}});
  auto w = main_window();
  auto dialog = search(*w, "dentist");
  const std::string matcheswin = matches_windows(*w).at(0);
  const std::string list = listbox_of(matcheswin);
  ASSERT_EQ(findtest::listbox_lines(list).size(), 2u);  // newest first: March 2025, then December 2024
  auto press = [&](const std::string& widget, const char* key) {
    in().call({"focus", "-force", widget});
    in().call({"update"});
    in().call({"event", "generate", widget, key});
    in().call({"update"});
  };
  testsupport::stdout_lines([&] {
    // Down moves from the first line, 7 March 2025, to the second, 31 December 2024, and Return
    // picks that one.
    press(list, "<Down>");
    press(list, "<Return>");
  });
  EXPECT_EQ(month_of(w), "December 2024");
  EXPECT_EQ(w->viewdate.day(), 31);
  // Escape closes either dialog.
  press(list, "<Escape>");
  EXPECT_TRUE(matches_windows(*w).empty());
  std::weak_ptr<FindInputsDialog> gone = dialog;
  // The widget name is passed by reference from inside the dialog, so the test's pointer must keep
  // the dialog alive until the key press is done; only then is it reset.
  press(dialog->searchfor, "<Escape>");
  dialog.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_TRUE(findtest::windows_titled(".", INPUTS_TITLE).empty());
}

TEST_F(FindDialogs, RejectedColoursFallBack) {
  testsupport::use_settings({{"icspath", Value(folder.string())},
                             {"eventdialogbg", Value("lightyellow")},
                             {"eventdialogfg", Value("no-such-colour")},
                             {"eventdialoginpbg", Value("white")},
                             {"eventdialogfont", Value("DejaVu Sans")}});
  auto w = main_window();
  std::shared_ptr<FindInputsDialog> dialog;
  // Output is captured around the opening itself, since that is when the bad colour is reported.
  const auto lines = testsupport::stdout_lines([&] { dialog = FindInputsDialog::open(*w).lock(); });
  ASSERT_TRUE(dialog);
  // The one bad setting colours both the text and the insertion cursor, so both must fall back to
  // black.
  EXPECT_EQ(testsupport::rgb(option(dialog->searchfor, "-foreground")), testsupport::rgb("black"));
  EXPECT_EQ(testsupport::rgb(option(dialog->searchfor, "-insertbackground")),
            testsupport::rgb("black"));
  EXPECT_FALSE(lines.empty()) << "each rejected colour is reported";
}

}  // namespace
