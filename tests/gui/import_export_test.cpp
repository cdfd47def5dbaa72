// The Import dialog and export through Tk's save dialog against the real
// Tk: what the dialog lists, the calendar picked, the write at once, what
// the month window then shows (a cancelled event struck through), a file
// that cannot be read, and an export read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "gui/export_dialog.h"
#include "gui/import_dialog.h"
#include "gui/tk/command.h"
#include "gui/tk/interp.h"
#include "store/load.h"
#include "store/store_startup.h"
#include "store/tables.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"
#include "support/files.h"
#include "support/program_run.h"

namespace fs = std::filesystem;
using mobrin::Value;
using testsupport::entries_in;
using testsupport::find_button;
using testsupport::slurp;
using testsupport::spit;
using testsupport::when_dialog;

namespace {

// Title of the dialog and also of the message box about an unreadable file, so the tests use it
// both to find the one and to check the other.
const std::string IMPORT = "Mobrin: Import";

// Uses whichever interpreter is current at the time of the call, so it also works inside dialog
// callbacks, which are handed only a widget path.
std::string call(tk::Words words) { return tk::Interp::current().call(words); }

// Lines end in CRLF as iCalendar requires, and body must bring its own line ends. The METHOD line
// is left out when no method is given.
std::string calendar(const std::string& body, const std::string& method = "") {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Import//EN\r\n" +
         (method.empty() ? std::string() : "METHOD:" + method + "\r\n") + body + "END:VCALENDAR\r\n";
}

std::string vevent(const std::string& uid, const std::string& start, const std::string& summary,
                   const std::string& sequence = "0") {
  // A start of eight characters is a plain date and needs VALUE=DATE; anything else is written as
  // a date-time. So 20240305 gives DTSTART;VALUE=DATE:20240305, and 20240312T190000Z gives
  // DTSTART:20240312T190000Z.
  const std::string value = start.size() == 8 ? ";VALUE=DATE:" + start : ":" + start;
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240101T090000Z\r\nSEQUENCE:" + sequence +
         "\r\nDTSTART" + value + "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

// Skips empty pieces, so leading or doubled blanks add no words. It knows nothing of Tcl list
// quoting and suits only widget paths without blanks or braces.
std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    // When no blank is left, find returns npos and min turns it into the length of the text: the
    // last word is taken whole and the loop ends.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Lets Tk resolve the font and reads the result, so it does not matter how the font option is
// written.
bool struck(const std::string& entry) {
  return call({"font", "actual", call({entry, "cget", "-font"}), "-overstrike"}) == "1";
}

// The tests run with a temporary folder as the working directory, and icspath names the Calendars
// folder in it by a relative path. They put files there, load them, work the dialogs and read the
// files back.
class ImportExportTest : public testsupport::DialogTest {
 protected:
  // The order matters: Calendars must exist and be reachable from the working directory before
  // settings runs store_startup, since icspath is relative.
  void SetUp() override {
    DialogTest::SetUp();
    home_ = fs::current_path();
    fs::create_directory(dir_.path() / "Calendars");
    fs::current_path(dir_.path());
    settings(true);
  }
  void TearDown() override {
    // Steps out of the temporary folder while dir_ still exists, so the next test does not start
    // in the folder of a finished one.
    fs::current_path(home_);
    DialogTest::TearDown();
  }
  // May be called again within a test to switch importexport; the store is then started anew with
  // the new settings.
  void settings(bool importexport) {
    testsupport::use_settings({{"icspath", Value("Calendars")}, {"maxbackups", Value(3)},
                               {"importexport", Value(importexport)}},
                              testsupport::dialog_settings());
    mobrin::store_startup();
  }
  // The name is relative to the temporary folder. With the prefix Calendars/ the file belongs to
  // the store from the next load_folder on; without it, it is just a file to import.
  fs::path put(const std::string& name, const std::string& text) {
    const fs::path p = dir_.path() / name;
    spit(p, text);
    return p;
  }
  void load_folder() {
    testsupport::stdout_lines([] { mobrin::parse_ics_files(); });
  }
  std::vector<mobrin::ImportSource> read(const std::vector<fs::path>& files) {
    std::vector<std::string> paths;
    for (const auto& f : files) paths.push_back(f.string());
    return mobrin::read_import_files(".", paths);
  }

  testsupport::TempDir dir_;
  fs::path home_;
};

// The four events cover the outcomes. n1 is unknown and is added. w, and x in the cancellation,
// carry sequence 1 against the stored 0 and are updates. x in the invitation equals the stored
// event and is already there. That makes 1 added, 2 updated, 1 already there.
TEST_F(ImportExportTest, ListsTheEventsAndWritesThemToThePickedCalendarAtOnce) {
  put("Calendars/mobrin-default-calendar.ics", calendar(vevent("d", "20240305", "Default's own")));
  put("Calendars/work.ics", calendar(vevent("w", "20240307", "Work") + vevent("x", "20240308", "Review")));
  load_folder();
  const std::string default_before = slurp(dir_.path() / "Calendars/mobrin-default-calendar.ics");
  const auto window = window_on("3/1/2024");
  const fs::path invite = put("invite.ics", calendar(vevent("n1", "20240312T190000Z", "Team dinner") +
                                                         vevent("w", "20240309", "Work moved", "1") +
                                                         vevent("x", "20240308", "Review"),
                                                     "REQUEST"));
  const fs::path cancel = put("cancel.ics", calendar(vevent("x", "20240308", "Review", "1"), "CANCEL"));

  std::vector<std::string> listed;
  std::string preset, status, button_after;
  // Set up before show_import_dialog, which returns only once the dialog is closed. The callback
  // works the dialog during that call, so it has to end by pressing Close.
  when_dialog(IMPORT, [&](const std::string& top) {
    const std::string list = top + ".events.list";
    for (int i = 0, n = std::stoi(call({list, "size"})); i < n; ++i) listed.push_back(call({list, "get", i}));
    const std::string menu = top + ".bottom.calendar";
    // The menu shows the value of a Tcl variable, so the preset is read from the variable that the
    // widget names.
    preset = call({"set", call({menu, "cget", "-textvariable"})});
    testsupport::pick_menu(menu, "work.ics");
    call({find_button(top, "Import"), "invoke"});
    status = call({top + ".status", "cget", "-text"});
    // The Import button is relabelled after the import, so it is read by its path here and not by
    // its text.
    button_after = call({top + ".bottom.import", "cget", "-text"});
    call({find_button(top, "Close"), "invoke"});
  });
  const mobrin::ImportDialogResult result = mobrin::show_import_dialog(".", read({invite, cancel}));

  EXPECT_EQ(listed, (std::vector<std::string>{"2024-03-12  19:00  Team dinner", "2024-03-09  all day  Work moved",
                                              "2024-03-08  all day  Review",
                                              "2024-03-08  all day  Cancelled: Review"}));
  EXPECT_EQ(preset, "mobrin-default-calendar.ics");
  EXPECT_EQ(status, "1 added, 2 updated, 1 already there");
  EXPECT_EQ(button_after, "Close");
  EXPECT_TRUE(result.imported);

  // Written at once, to the picked calendar only.
  const std::string work = slurp(dir_.path() / "Calendars/work.ics");
  for (const char* line : {"SUMMARY:Team dinner", "SUMMARY:Work moved", "STATUS:CANCELLED"})
    EXPECT_NE(work.find(line), std::string::npos) << line << "\n" << work;
  // The line end is part of the search, because SUMMARY:Work alone would also match SUMMARY:Work
  // moved.
  EXPECT_EQ(work.find("SUMMARY:Work\r\n"), std::string::npos) << work;
  EXPECT_EQ(slurp(dir_.path() / "Calendars/mobrin-default-calendar.ics"), default_before);
  // Not dirty means that the import left no change waiting for a later save.
  EXPECT_FALSE(dirty("work.ics"));

  // The month window shows the import; the cancelled event struck through.
  call({"update", "idletasks"});
  EXPECT_EQ(texts(window, 12), (std::vector<std::string>{"Team dinner"}));
  EXPECT_EQ(texts(window, 9), (std::vector<std::string>{"Work moved"}));
  const auto review = entries_in(frame_of(window, 8));
  // A single entry shows that the cancellation marked the stored event, neither removing it nor
  // adding a second one.
  ASSERT_EQ(review.size(), 1u);
  EXPECT_TRUE(struck(review[0]));
  EXPECT_FALSE(struck(entries_in(frame_of(window, 9))[0]));
}

TEST_F(ImportExportTest, CancelledEventsAreStruckOnlyWithTheSetting) {
  put("Calendars/work.ics",
      calendar("BEGIN:VEVENT\r\nUID:c\r\nDTSTAMP:20240101T090000Z\r\nDTSTART;VALUE=DATE:20240308\r\n"
               "STATUS:CANCELLED\r\nSUMMARY:Off\r\nEND:VEVENT\r\n"));
  for (const bool on : {true, false}) {
    // The setting comes before the load and the new window, so each round goes through both with
    // its own value.
    settings(on);
    load_folder();
    const auto window = window_on("3/1/2024");
    const auto entries = entries_in(frame_of(window, 8));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(struck(entries[0]), on) << "importexport " << on;
    mobrin::close_all_month_windows();
    // Clears whatever is left under the root, so the second round starts without widgets of the
    // first.
    for (const std::string& child : split_words(call({"winfo", "children", "."}))) call({"destroy", child});
  }
}

// A good file goes along with the bad one to show that the list is refused as a whole: the result
// is empty, not reduced to the readable file.
TEST_F(ImportExportTest, AFileThatCannotBeReadImportsNothingAndSaysSo) {
  put("Calendars/work.ics", calendar(vevent("w", "20240307", "Work")));
  load_folder();
  const std::string before = slurp(dir_.path() / "Calendars/work.ics");
  const fs::path good = put("good.ics", calendar(vevent("n", "20240310", "Fine")));
  const fs::path bad = put("bad.ics", "this is no calendar\n");
  auto seen = std::make_shared<std::vector<testsupport::SeenBox>>();
  // The answer must be in place before the read, as the message box comes up within that call.
  testsupport::answer_message_boxes(".", {"ok"}, seen);
  std::vector<mobrin::ImportSource> sources;
  testsupport::stdout_lines([&] { sources = read({good, bad}); });
  EXPECT_TRUE(sources.empty());
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].title, IMPORT);
  EXPECT_NE((*seen)[0].message.find(bad.string()), std::string::npos) << (*seen)[0].message;
  EXPECT_NE((*seen)[0].message.find("Nothing was imported."), std::string::npos) << (*seen)[0].message;
  EXPECT_EQ(slurp(dir_.path() / "Calendars/work.ics"), before);
}

TEST_F(ImportExportTest, CancelWritesNothing) {
  put("Calendars/work.ics", calendar(vevent("w", "20240307", "Work")));
  load_folder();
  const std::string before = slurp(dir_.path() / "Calendars/work.ics");
  const fs::path invite = put("invite.ics", calendar(vevent("n", "20240310", "Not wanted")));
  when_dialog(IMPORT, [](const std::string& top) { call({find_button(top, "Cancel"), "invoke"}); });
  const mobrin::ImportDialogResult result = mobrin::show_import_dialog(".", read({invite}));
  EXPECT_FALSE(result.imported);
  EXPECT_EQ(slurp(dir_.path() / "Calendars/work.ics"), before);
  // The table in memory is checked as well as the file, since an event left there could still be
  // written by a later save.
  EXPECT_EQ(mobrin::CalendarsTable.at("work.ics")->children("VEVENT").size(), 1u);
}

// Two calendars go into one file. The event of 10 May lies outside the range of 1 to 31 March and
// must be left out.
TEST_F(ImportExportTest, ExportGoesToTheFileChosenInTheSaveDialog) {
  put("Calendars/work.ics", calendar(vevent("w", "20240307", "Work") + vevent("later", "20240510", "Later")));
  put("Calendars/home.ics", calendar(vevent("h", "20240320", "Home")));
  load_folder();
  const fs::path target = dir_.path() / "march.ics";
  when_dialog("Mobrin: Export to file", [&](const std::string& top) {
    // Typed once the dialog has filled in its own first name.
    tk::after_ms(300, [&, top](tk::Call&) {
      // Tk's own file dialog: its file name entry and its Save button.
      testsupport::set_text(top + ".contents.f2.ent", target.string());
      // The timer fires after the outer callback has returned, which is why top is captured by
      // copy. The reference to target still holds, because the test is waiting in
      // export_with_save_dialog until Save is pressed.
      call({top + ".contents.f2.ok", "invoke"});
    });
  });
  std::string written;
  testsupport::stdout_lines([&] {
    written = mobrin::export_with_save_dialog(".", {"work.ics", "home.ics"},
                                              mobrin::ExportRange{mobrin::Edate(3, 1, 2024), mobrin::Edate(3, 31, 2024)});
  });
  EXPECT_EQ(written, target.string());
  const std::string text = slurp(target);
  EXPECT_NE(text.find("UID:w\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("UID:h\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("UID:later\r\n"), std::string::npos) << text;
}

}  // namespace
