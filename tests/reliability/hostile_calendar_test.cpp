// Calendars holding Tcl syntax, very long lines, NUL, characters above
// U+FFFF and right-to-left text, loaded from files into real month windows
// and event dialogs under Xvfb: every text is shown literally (characters
// above U+FFFF as the display rule gives), nothing runs, a save rewrites only
// what changed, and a text the user did not edit is stored as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "config/attribute_proxy.h"
#include "config/settings_file.h"
#include "gui/month_window.h"
#include "gui/styling.h"
#include "ical/text.h"
#include "ical/write.h"
#include "rel_support.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/save_reporter.h"
#include "store/store_startup.h"
#include "store/tables.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"
#include "support/gui_fixture.h"
#include "support/tk_env.h"

using namespace mobrin;
using rel::fs::path;

namespace {

const char* const kMarker = "/tmp/mobrin-rel-hostile-marker";
// Relative: file names cannot hold a '/'. The working folder is the scratch folder.
const char* const kLocalMarker = "mobrin-rel-hostile-marker";

// Texts that would do something if they ever reached Tcl as code.
std::vector<std::string> hostile_texts() {
  std::vector<std::string> t = {
      std::string("[exec touch ") + kMarker + "]",
      std::string("[file mkdir ") + kMarker + "]",
      "$env(HOME) and ${HOME} and $::tcl_version",
      "{", "}", "{unbalanced", "close} only", "\\", "trailing backslash \\",
      "a;b; exec touch x", "%W %% %x %y %b %K", "%%",
      "\"quoted\" [list a b] {braced text}",
      "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 smile and \xF0\x9D\x84\x9E clef",  // above U+FFFF
      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D world \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",  // Hebrew, Arabic
      "\xE2\x80\xAE" "reversed by an override \xE2\x80\xAC",
      std::string("NUL\0inside", 10),
      std::string(20000, 'L') + " very long line end",
      "",
  };
  return t;
}

// A calendar file whose events carry `texts` as summary, description and
// category, written the way the program's own writer folds lines.
std::string hostile_calendar(const std::string& tag, const std::vector<std::string>& texts) {
  std::string out;
  auto line = [&](const std::string& l) { out += ical::fold_line(l) + "\r\n"; };
  line("BEGIN:VCALENDAR");
  line("VERSION:2.0");
  line("PRODID:-//Reliability tests//EN");
  for (std::size_t i = 0; i < texts.size(); ++i) {
    line("BEGIN:VEVENT");
    line("UID:" + tag + "-" + std::to_string(i));
    line("DTSTAMP:20240301T120000");
    line("DTSTART;VALUE=DATE:202403" + std::string(i % 28 + 1 < 10 ? "0" : "") + std::to_string(i % 28 + 1));
    line("SUMMARY:" + ical::text_escape(texts[i]));
    line("DESCRIPTION:" + ical::text_escape(texts[(i + 1) % texts.size()] + "\nsecond line"));
    line("CATEGORIES:" + ical::text_escape(texts[(i + 2) % texts.size()]));
    line("X-KEPT:[exec touch " + std::string(kMarker) + "]");
    line("END:VEVENT");
  }
  line("END:VCALENDAR");
  return out;
}

// Calendar file names holding Tcl syntax.
const std::vector<std::string> kNames = {
    std::string("[exec touch ") + kLocalMarker + "].ics", "$env(HOME).ics", "{.ics", "}.ics",
    "back\\slash.ics", "semi;colon.ics", "%W%%.ics", "plain.ics",
};

bool markers_exist() {
  struct stat st;
  return ::stat(kMarker, &st) == 0 || ::stat(kLocalMarker, &st) == 0;
}

const std::string EDIT = "Mobrin 3.0 - View/Edit Event";
const std::string CREATE = "Mobrin 3.0 - Create Event";
const std::string ACTIONS = "Mobrin 3.0 - Event Actions";
const std::string SELECT = "Mobrin 3.0 - Select Event";

std::string get(const std::string& w) { return tk::Interp::current().call({w, "get"}); }
std::string text_of(const std::string& w) { return tk::Interp::current().call({w, "get", "1.0", "end-1c"}); }
std::string cget(const std::string& w, const char* option) { return tk::Interp::current().call({w, "cget", option}); }
std::vector<std::string> menu_labels(const std::string& menubutton) {
  tk::Interp& in = tk::Interp::current();
  const std::string menu = in.call({menubutton, "cget", "-menu"});
  std::vector<std::string> labels;
  const int last = std::stoi(in.call({menu, "index", "end"}));
  for (int i = 0; i <= last; ++i)
    if (in.call({menu, "type", i}) != "separator") labels.push_back(in.call({menu, "entrycget", i, "-label"}));
  return labels;
}

class HostileCalendarTest : public testsupport::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ::unlink(kMarker);
    ::rmdir(kMarker);
    ASSERT_EQ(::chdir(scratch_.path().c_str()), 0);
    rel::fs::create_directory(calendars());
    const auto texts = hostile_texts();
    for (const auto& name : kNames) rel::spit(calendars() / name, hostile_calendar(name, texts));
    Value::Mapping colours;
    for (const auto& t : texts) colours.emplace_back(t, Value("red"));
    Value::Mapping calendar_colours;
    for (const auto& n : kNames) calendar_colours.emplace_back(n, Value(Value::Sequence{Value("navy"), Value("yellow")}));
    testsupport::use_settings({{"icspath", Value(calendars().string())},
                               {"maxbackups", Value(3)},
                               {"retainLiteralBackslashes", Value(false)},
                               {"category_colors", Value(colours)},
                               {"calendar_colors", Value(calendar_colours)}},
                              testsupport::dialog_settings());
    testsupport::stdout_lines([] {
      store_startup();
      parse_ics_files();
    });
    set_save_reporter(&popups_);
  }
  void TearDown() override {
    set_save_reporter(nullptr);
    TkSupportsNonBMPs = false;
    DialogTest::TearDown();
    ASSERT_EQ(::chdir("/"), 0);
    EXPECT_FALSE(markers_exist()) << "calendar text ran as Tcl";
    ::unlink(kMarker);
    ::rmdir(kMarker);
  }
  path calendars() const { return scratch_.path() / "Calendars"; }
  tk::Interp& in() { return tk::Interp::current(); }
  // Closes every month window and empties "." for the next main window.
  void close_windows() {
    close_all_month_windows();
    std::istringstream children(in().call({"winfo", "children", "."}));
    for (std::string c; children >> c;) in().try_call({"destroy", c});
    testsupport::pump();
  }

  // Every entry of `w` shows its record's summary, as the display rule makes it.
  void expect_literal_entries(MonthWindow& w) {
    std::size_t checked = 0;
    for (int i = 0; i < 42; ++i)
      for (const std::string& e : testsupport::entries_in(w.daywidgets[i].frame)) {
        const EventDataPtr* rec = w.record_for_entry(e);
        ASSERT_NE(rec, nullptr) << e;
        EXPECT_EQ(testsupport::entry_text(e), fixTkBMP((*rec)->summary)) << (*rec)->uid;
        ++checked;
      }
    EXPECT_EQ(checked, kNames.size() * hostile_texts().size());
  }

  rel::Scratch scratch_;
  rel::PopupLog popups_;
};

TEST_F(HostileCalendarTest, TextsLoadShowAndReactLiterally) {
  ASSERT_EQ(CalendarsTable.size(), kNames.size());
  for (const auto& name : kNames) EXPECT_TRUE(CalendarsTable.contains(name)) << name;
  // The loaded records hold the texts exactly, NUL and all.
  const auto texts = hostile_texts();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto& day = EventsTable.at(Edate(3, int(i % 28 + 1), 2024));
    const EventDataPtr* rec = day.find("plain.ics-" + std::to_string(i));
    ASSERT_NE(rec, nullptr) << i;
    EXPECT_EQ((*rec)->summary, texts[i]) << i;
    EXPECT_EQ((*rec)->description, texts[(i + 1) % texts.size()] + "\nsecond line") << i;
    EXPECT_EQ((*rec)->category, texts[(i + 2) % texts.size()]) << i;
  }

  for (bool non_bmp : {false, true}) {
    TkSupportsNonBMPs = non_bmp;
    auto w = MonthWindow::create(".");
    testsupport::stdout_lines([&] { w->onGoToDate("03/01/2024"); });
    expect_literal_entries(*w);
    auto clone = w->onClone();
    testsupport::pump();
    expect_literal_entries(*clone);

    // Colours chosen by hostile category and calendar names are applied as data.
    const auto& day = EventsTable.at(Edate(3, 1, 2024));
    const EventDataPtr* rec = day.find("plain.ics-0");
    ASSERT_NE(rec, nullptr);
    const std::string e = w->entry_for(**rec);
    EXPECT_EQ(testsupport::rgb(testsupport::option(e, "-background")), testsupport::rgb("red"));

    // View/Edit of one event per day (every calendar name comes up) shows
    // each field as it is, and the actions popup its summary.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const Edate date(3, int(i % 28 + 1), 2024);
      const EventDataPtr r = *EventsTable.at(date).find(kNames[i % kNames.size()] + "-" + std::to_string(i));
      testsupport::when_dialog(EDIT, [&](const std::string& d) {
        EXPECT_EQ(get(d + ".form.summary"), fixTkBMP(r->summary)) << i;
        EXPECT_EQ(text_of(d + ".form.desc.text"), fixTkBMP(r->description)) << i;
        EXPECT_EQ(get(d + ".form.cat.entry"), fixTkBMP(r->category)) << i;
        EXPECT_EQ(cget(d + ".form.calendar", "-text"), fixTkBMP(r->calendar)) << i;
        testsupport::press(d, "Cancel");
      });
      testsupport::stdout_lines([&] { testsupport::double_click(w->entry_for(*r)); });
      testsupport::when_dialog(ACTIONS, [&](const std::string& d) {
        EXPECT_EQ(cget(d + ".message", "-text"), "For \"" + fixTkBMP(r->summary) + "\"") << i;
        testsupport::pick_menu(d + ".action", "Cancel");
      });
      testsupport::stdout_lines([&] { testsupport::right_click(clone->entry_for(*r), 300, 200); });
    }
    // The Create form offers every calendar by its name; the day list shows
    // the day's summaries.
    testsupport::when_dialog(CREATE, [&](const std::string& d) {
      std::vector<std::string> names;
      for (const auto& n : kNames) names.push_back(fixTkBMP(n));
      std::sort(names.begin(), names.end());
      EXPECT_EQ(menu_labels(d + ".form.calendar"), names);
      testsupport::press(d, "Cancel");
    });
    testsupport::stdout_lines([&] { testsupport::double_click(w->daywidgets[w->viewdate.day_to_index(25)].frame); });
    testsupport::when_dialog(SELECT, [&](const std::string& d) {
      const std::string lb = testsupport::find_widget(d, "Listbox", "");
      std::vector<std::string> shown, want;
      const int n = std::stoi(in().call({lb, "size"}));
      for (int k = 0; k < n; ++k) shown.push_back(in().call({lb, "get", k}));
      for (const auto& [uid, r] : EventsTable.at(Edate(3, 1, 2024))) want.push_back(fixTkBMP(r->summary));
      std::sort(shown.begin(), shown.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(shown, want);
      testsupport::press(d, "Cancel");
    });
    testsupport::stdout_lines([&] { testsupport::double_click(w->daywidgets[w->viewdate.day_to_index(1)].label); });
    EXPECT_TRUE(callback_errors.empty()) << callback_errors.front();

    // The GoTo entry takes hostile text as a date and refuses it.
    in().call({w->dateentry, "delete", "0", "end"});
    in().call({w->dateentry, "insert", "0", texts[0]});
    testsupport::answer_message_boxes(".", {"ok"}, nullptr);
    testsupport::stdout_lines([&] { w->onGoToDate(); });
    EXPECT_EQ(in().call({w->dateentry, "get"}), texts[0]);
    close_windows();
  }
  TkSupportsNonBMPs = false;
  EXPECT_FALSE(markers_exist());
}

TEST_F(HostileCalendarTest, UntouchedCalendarsAreNotRewrittenAndAChangeKeepsTheOtherLines) {
  std::map<std::string, std::string> before;
  std::map<std::string, struct stat> stamps;
  for (const auto& name : kNames) {
    before[name] = rel::slurp(calendars() / name);
    ::stat((calendars() / name).c_str(), &stamps[name]);
  }
  auto w = MonthWindow::create(".");
  testsupport::stdout_lines([&] { w->onGoToDate("03/01/2024"); });

  // No change: only the exit question; nothing written.
  auto seen = std::make_shared<std::vector<testsupport::SeenBox>>();
  testsupport::answer_message_boxes(".", {"cancel"}, seen);
  testsupport::stdout_lines([&] { w->onQuit(); });
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].title, "Verify Mobrin exit");
  for (const auto& name : kNames) EXPECT_EQ(rel::slurp(calendars() / name), before[name]) << name;

  // One summary changed in place (the store operation the Return key runs).
  const std::string changed = kNames[0];
  const auto& day = EventsTable.at(Edate(3, 5, 2024));
  const EventDataPtr rec = *day.find(changed + "-4");
  rec->summary = "[exec touch " + std::string(kMarker) + "] changed";
  testsupport::stdout_lines([&] { update_event_summary(rec, rec->summary); });

  seen->clear();
  testsupport::answer_message_boxes(".", {"yes", "cancel"}, seen);
  testsupport::stdout_lines([&] { w->onQuit(); });
  ASSERT_EQ(seen->size(), 2u);
  EXPECT_EQ((*seen)[0].title, "Verify Mobrin save");
  EXPECT_TRUE(popups_.popups.empty()) << popups_.popups.front().message;
  EXPECT_FALSE(*CalendarsDirty.find(changed));

  for (const auto& name : kNames) {
    struct stat now;
    ::stat((calendars() / name).c_str(), &now);
    if (name == changed) continue;
    EXPECT_EQ(rel::slurp(calendars() / name), before[name]) << name;
    EXPECT_EQ(now.st_ino, stamps[name].st_ino) << name << " was rewritten";
  }
  const auto backups = rel::names_in(calendars() / "Backups");
  ASSERT_EQ(backups.size(), 1u) << "only the changed calendar is backed up";
  EXPECT_TRUE(backups[0].ends_with("--" + changed)) << backups[0];
  EXPECT_EQ(rel::slurp(calendars() / "Backups" / backups[0]), before[changed]);

  // Every event block but the changed one is in the new file byte for byte.
  const std::string after = rel::slurp(calendars() / changed);
  std::size_t pos = 0, blocks = 0;
  while ((pos = before[changed].find("BEGIN:VEVENT\r\n", pos)) != std::string::npos) {
    const std::size_t end = before[changed].find("END:VEVENT\r\n", pos) + 12;
    const std::string block = before[changed].substr(pos, end - pos);
    if (block.find("UID:" + changed + "-4\r\n") == std::string::npos) {
      EXPECT_NE(after.find(block), std::string::npos) << "an untouched event changed:\n" << block.substr(0, 200);
      ++blocks;
    }
    pos = end;
  }
  EXPECT_EQ(blocks, hostile_texts().size() - 1);

  // And the next start reads the change back literally.
  testsupport::stdout_lines([] {
    store_startup();
    parse_ics_files();
  });
  EXPECT_EQ((*EventsTable.at(Edate(3, 5, 2024)).find(changed + "-4"))->summary, rec->summary);
}

// On a Tk that cannot show characters above U+FFFF the forms show U+FFFD
// in their place; a field the user leaves alone must still be stored as it
// was, or an Update of the category alone would destroy the summary's emoji.
TEST_F(HostileCalendarTest, FieldsTheUserDidNotEditKeepCharactersTheDisplayReplaced) {
  TkSupportsNonBMPs = false;
  const auto texts = hostile_texts();
  const std::size_t astral = 13;  // the text with characters above U+FFFF
  ASSERT_NE(fixTkBMP(texts[astral]), texts[astral]);
  auto w = MonthWindow::create(".");
  testsupport::stdout_lines([&] { w->onGoToDate("03/01/2024"); });
  auto record = [&](std::size_t i, const std::string& calendar) {
    return *EventsTable.at(Edate(3, int(i + 1), 2024)).find(calendar + "-" + std::to_string(i));
  };
  struct Case {
    std::size_t event;  // whose summary, description or category holds the astral text
    const char* edit;   // the field the user changes
  } cases[] = {{astral, "category"}, {astral - 1, "summary"}, {astral - 2, "summary"}};
  for (const auto& c : cases) {
    const EventDataPtr r = record(c.event, "plain.ics");
    const EventData before = *r;
    testsupport::when_dialog(EDIT, [&](const std::string& d) {
      testsupport::set_text(d + (std::string(c.edit) == "summary" ? ".form.summary" : ".form.cat.entry"), "edited");
      testsupport::press(d, "Update");
    });
    testsupport::stdout_lines([&] { testsupport::double_click(w->entry_for(*r)); });
    const bool summary_edited = std::string(c.edit) == "summary";
    EXPECT_EQ(r->summary, summary_edited ? "edited" : before.summary) << c.event;
    EXPECT_EQ(r->description, before.description + "\n") << c.event << ": the form ends it with one newline";
    EXPECT_EQ(r->category, summary_edited ? before.category : "edited") << c.event;
  }
  // Return in an entry that was not edited stores the summary unchanged.
  const EventDataPtr r = record(astral, "{.ics");
  const std::string summary = r->summary;
  testsupport::stdout_lines([&] {
    const std::string e = w->entry_for(*r);
    in().call({"focus", "-force", e});
    in().update();
    in().call({"event", "generate", e, "<Return>"});
    in().update();
  });
  EXPECT_EQ(r->summary, summary);
  EXPECT_TRUE(*CalendarsDirty.find("{.ics"));

  // Saved and loaded again, the characters are there.
  testsupport::answer_message_boxes(".", {"yes", "cancel"}, nullptr);
  testsupport::stdout_lines([&] { w->onQuit(); });
  EXPECT_TRUE(popups_.popups.empty());
  testsupport::stdout_lines([] {
    store_startup();
    parse_ics_files();
  });
  EXPECT_EQ(record(astral, "plain.ics")->summary, texts[astral]);
  EXPECT_EQ(record(astral - 1, "plain.ics")->description, texts[astral] + "\nsecond line\n");
  EXPECT_EQ(record(astral - 2, "plain.ics")->category, texts[astral]);
  EXPECT_EQ(record(astral, "{.ics")->summary, texts[astral]);
  EXPECT_TRUE(callback_errors.empty()) << callback_errors.front();
}

// The shipped minimumTkForEmojis must let this Tk show characters above
// U+FFFF, which it carries through an entry intact: then typing beside an
// emoji, and deleting the character next to it, keeps the emoji in the file.
TEST_F(HostileCalendarTest, EditingBesideAnEmojiKeepsItWithTheShippedSetting) {
  const Value shipped = *load_settings(rel::fs::path(MOBRIN_SOURCE_DIR) / "data").find("minimumTkForEmojis");
  TkSupportsNonBMPs = decide_non_bmp_support(tcl_patchlevel(), shipped);
  ASSERT_TRUE(TkSupportsNonBMPs) << "the shipped setting hides emoji on Tk " << tcl_patchlevel().value_or("?");
  auto w = MonthWindow::create(".");
  testsupport::stdout_lines([&] { w->onGoToDate("03/01/2024"); });
  const std::string summary = "Party \xF0\x9F\x8E\x89 tonight \xF0\x9D\x84\x9E";  // U+1F389, U+1D11E
  const EventDataPtr r = *EventsTable.at(Edate(3, 1, 2024)).find("plain.ics-0");
  r->summary = summary;
  update_event_summary(r, summary);
  testsupport::stdout_lines([&] { w->refill_display(); });
  const std::string e = w->entry_for(*r);
  EXPECT_EQ(in().call({e, "get"}), summary) << "shown as stored";
  testsupport::stdout_lines([&] {
    in().call({"focus", "-force", e});
    in().update();
    // As the entry's own key bindings do: Backspace on the blank before the
    // emoji, then text typed at the end.
    in().call({e, "icursor", "6"});
    in().call({"tk::EntryBackspace", e});
    in().call({e, "icursor", "end"});
    in().call({"tk::EntryInsert", e, " now"});
    in().update();
    in().call({"event", "generate", e, "<Return>"});
    in().update();
  });
  const std::string edited = "Party\xF0\x9F\x8E\x89 tonight \xF0\x9D\x84\x9E now";
  EXPECT_EQ(r->summary, edited);
  testsupport::answer_message_boxes(".", {"yes", "cancel"}, nullptr);
  testsupport::stdout_lines([&] { w->onQuit(); });
  EXPECT_TRUE(popups_.popups.empty());
  testsupport::stdout_lines([] {
    store_startup();
    parse_ics_files();
  });
  EXPECT_EQ((*EventsTable.at(Edate(3, 1, 2024)).find("plain.ics-0"))->summary, edited);
}

TEST_F(HostileCalendarTest, TclSentByAnotherClientRunsNothing) {
  auto w = MonthWindow::create(".");
  testsupport::stdout_lines([&] { w->onGoToDate("03/01/2024"); });
  auto clone = w->onClone();
  testsupport::pump();
  EXPECT_EQ(in().call({"info", "commands", "send"}), "");
  const std::string name = in().call({"tk", "appname"});
  const path script = scratch_.path() / "probe.tcl", out = scratch_.path() / "probe.out";
  {
    std::ofstream f(script);
    f << "wm withdraw .\n"
      << "set rc [catch {send -- [lindex $argv 0] {file mkdir " << kMarker << "}} msg]\n"
      << "set rc2 [catch {send -- [lindex $argv 0] {" << clone->root << ".topbar.clone invoke}} msg2]\n"
      << "puts \"rc=$rc rc2=$rc2 $msg\"\nexit\n";
  }
  const std::string cmd =
      "timeout 20 wish8.6 '" + script.string() + "' '" + name + "' >'" + out.string() + "' 2>&1 &";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string line;
  for (int i = 0; i < 200 && line.empty(); ++i) {  // keep serving events while the probe runs
    testsupport::pump();
    ::usleep(50 * 1000);
    std::ifstream f(out);
    std::getline(f, line);
  }
  EXPECT_EQ(line.rfind("rc=1 rc2=1", 0), 0u) << line;
  EXPECT_EQ(OpenMonthWindows.size(), 2u) << "no window was cloned from outside";
  EXPECT_FALSE(markers_exist());
}

}  // namespace
