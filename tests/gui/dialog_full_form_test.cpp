// The full event form (fullform on) against the real Tk: what Create writes
// for every kind of time, read back by python3-icalendar; refused inputs
// keeping the dialog open with what was typed; the Quick line; the end
// following the start; View/Edit of a real invitation; Paste; and the plain
// form when the setting is off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/add_event_dialog.h"
#include "gui/click_state.h"
#include "gui/edit_event_dialog.h"
#include "ical/write.h"
#include "store/identifiers.h"
#include "store/load.h"
#include "store/tables.h"
#include "support/command_output.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"
#include "support/reference_dates.h"
#include "support/zone_env.h"

using mobrin::AddEventDialog;
using mobrin::Edate;
using mobrin::EditEventDialog;
using mobrin::EventDataPtr;
using mobrin::Value;
using testsupport::press;
using testsupport::use_settings;
using testsupport::SeenBox;
using testsupport::set_text;
using testsupport::stdout_lines;
using testsupport::when_dialog;
using V = std::vector<std::string>;

namespace {

using testsupport::command_output;

// Window titles that when_dialog waits for. create(), edit() and the paste test each register
// their step under one of them, so a title must match the dialog's own text exactly.
const std::string CREATE = "Mobrin 3.0 - Create Event";
const std::string PASTE = "Mobrin 3.0 - Paste Event";
const std::string EDIT = "Mobrin 3.0 - View/Edit Event";

// Runs one Tcl command, one word per element, in the current interpreter. Results come back as
// text, which is why flags are compared with "1" and "0".
std::string call(tk::Words words) { return tk::Interp::current().call(words); }
std::string get(const std::string& entry) { return call({entry, "get"}); }

// Replaces an entry's text and lets its key bindings run, as typing would.
void type(const std::string& entry, const std::string& text) {
  // set_text by itself sends no key event. Tests that need the form to react to input (the Quick
  // line, the end following the start) go through type(), while set_times uses bare set_text so
  // that its four values stay independent.
  set_text(entry, text);
  // Tk delivers key events to the window that has the focus; -force takes it even when the
  // application is not the active one on the display.
  call({"focus", "-force", entry});
  call({"event", "generate", entry, "<KeyRelease>", "-keysym", "a"});
  // Lets pending and idle work finish, so that a caller can read the fields straight afterwards.
  call({"update"});
}

// Accepts both CRLF and LF endings, because the text may be a serialized calendar or the output of
// a command. Blank lines inside the text are kept, and a final newline adds no empty entry.
V lines_of(const std::string& text) {
  V out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Content lines, unfolded.
V unfolded(const std::string& text) {
  // iCalendar folds a long line by a line break followed by one space or tab, and exactly that one
  // character is dropped here: "SUMMARY:Den" and " tist" join to "SUMMARY:Dentist". A change
  // inside a long property then counts as one changed line, wherever the folds fall.
  V out;
  for (const std::string& line : lines_of(text)) {
    if (!out.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) out.back() += line.substr(1);
    else out.push_back(line);
  }
  return out;
}

// Binary mode keeps the CRLF endings as they are in the file. A file that cannot be opened gives
// an empty string, so callers have to check for that.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the form's start, end, all-day and zone inputs are set to.
struct Times {
  // Text exactly as it stands in the entries, not normalised: "12/24/2026" and "2:30pm" are valid
  // here. For an all-day event end_date is the last day included, and the times are left empty.
  std::string start_date, start_time, end_date, end_time;
  bool all_day;
  std::string zone;
};

// Fixture for the whole form: each test starts in Berlin time with fullform on and an empty
// home.ics. A test that needs other settings calls use_settings again before it opens a dialog.
class FullForm : public testsupport::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Expected texts depend on this zone, both as the form's default zone and for the "here:" line
    // of an event written in another zone.
    zone.emplace("Europe/Berlin");
    use_settings({{"fullform", Value(true)}}, testsupport::dialog_settings());
    load("home.ics", {});
  }
  void TearDown() override {
    // The base class cleans up while the Berlin zone is still in force; the zone object goes last,
    // in the reverse order of SetUp.
    DialogTest::TearDown();
    zone.reset();
  }
  // The step is registered before the dialog is constructed, because it runs while the constructor
  // is at work: callers read what the step collected, and the stored events, as soon as create()
  // returns. A step therefore has to end by closing the dialog, with Create or Cancel.
  void create(const Edate& day, std::function<void(const std::string&)> step) {
    when_dialog(CREATE, std::move(step));
    shown_on_failure(stdout_lines([&] { AddEventDialog dialog(".", day); }));
  }
  // Same order as create(), for an event that is already stored; r supplies both the event and the
  // calendar it belongs to.
  void edit(const EventDataPtr& r, const Edate& day, std::function<void(const std::string&)> step) {
    when_dialog(EDIT, std::move(step));
    shown_on_failure(stdout_lines([&] { EditEventDialog dialog(".", day, r->calendar, r); }));
  }
  // The console lines of a dialog's run hold the failures of its step.
  void shown_on_failure(const V& lines) {
    // HasFailure covers the whole test so far, so after one failed check the lines of later
    // dialogs in that test are printed too.
    if (!HasFailure()) return;
    for (const std::string& line : lines) std::cerr << line << "\n";
  }
  static void set_times(const std::string& d, const Times& t) {
    const std::string f = d + ".form";
    // A checkbutton keeps its state in the variable named by its -variable option, hence the two
    // nested calls. invoke toggles, so it is called just when the state differs. It has to come
    // before the entries are set, since unticking fills in default times that would otherwise
    // overwrite them.
    if ((call({"set", call({f + ".allday", "cget", "-variable"})}) == "1") != t.all_day)
      call({f + ".allday", "invoke"});
    set_text(f + ".start.date", t.start_date);
    set_text(f + ".start.time", t.start_time);
    set_text(f + ".end.date", t.end_date);
    set_text(f + ".end.time", t.end_time);
    call({f + ".zone.entry", "set", t.zone});
  }
  static Times times_in(const std::string& d) {
    const std::string f = d + ".form";
    // The values must follow the field order of Times. Hidden time entries still exist as widgets
    // and can be read, also for an all-day event.
    return {get(f + ".start.date"), get(f + ".start.time"), get(f + ".end.date"), get(f + ".end.time"),
            call({"set", call({f + ".allday", "cget", "-variable"})}) == "1", get(f + ".zone.entry")};
  }
  // Dereferenced without a check: the name must be that of a calendar that has been loaded.
  static ical::Component& calendar(const std::string& name) { return **mobrin::CalendarsTable.find(name); }
  static std::vector<ical::ComponentPtr> events_of(const std::string& name) {
    // The events come in the calendar's own order, with a newly created one at the end; tests rely
    // on this with back() and with fixed indexes.
    return calendar(name).children("VEVENT");
  }
  // The calendar written to a file, for the independent reader.
  static std::string file_of(const std::string& name) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("full_form_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // another program opens the path. Binary mode leaves the line endings as serialize wrote them.
    std::ofstream(path, std::ios::binary) << ical::serialize(calendar(name));
    return path.string();
  }
  // Optional so that the zone can start in SetUp and end in TearDown rather than with the
  // fixture's construction and destruction.
  std::optional<testsupport::ZoneEnvironment> zone;
};

// Needs an event that has a UID. The result is a copy, so it stays usable when the event changes
// later.
std::string uid_of(const ical::Component& e) { return std::string(e.find("UID")->value()); }

// All cases are stored one after another in the same home.ics. Each is checked at once against the
// lines written, and the finished file is then read a single time by python3-icalendar, whose
// lines are matched back to the cases by UID.
TEST_F(FullForm, CreateWritesEveryKindOfTimeAsAnIndependentReaderReadsIt) {
  struct Case {
    Times times;
    V written;            // DTSTART and DTEND lines as written
    std::string peer;     // START|START_UTC|ZONE|END|END_UTC as python3-icalendar reads them
  };
  // The form's all-day end is the last day included, while DTEND is the first day after it, so
  // 12/24/2026 becomes 20261225. On 2026-03-29, 01:00 to 04:00 in Berlin lasts two hours: 00:00Z
  // to 02:00Z. The missing 02:30 is taken at +01:00, which gives 01:30Z.
  const Case cases[] = {
      // Left as it opens: all day on the clicked day; the file's end is the day after.
      {{"2026-03-10", "", "2026-03-10", "", true, "Europe/Berlin"},
       {"DTSTART;VALUE=DATE:20260310", "DTEND;VALUE=DATE:20260311"}, "2026-03-10|-|-|2026-03-11|-"},
      // Several days, the last given as month/day/year.
      {{"2026-12-20", "", "12/24/2026", "", true, "Europe/Berlin"},
       {"DTSTART;VALUE=DATE:20261220", "DTEND;VALUE=DATE:20261225"}, "2026-12-20|-|-|2026-12-25|-"},
      // Timed in an IANA zone, typed on the 12-hour clock.
      {{"2026-03-10", "2:30pm", "2026-03-10", "3:15 PM", false, "Europe/Berlin"},
       {"DTSTART;TZID=Europe/Berlin:20260310T143000", "DTEND;TZID=Europe/Berlin:20260310T151500"},
       "2026-03-10T14:30:00|2026-03-10T13:30:00Z|Europe/Berlin|2026-03-10T15:15:00|2026-03-10T14:15:00Z"},
      // A name typed in another case is written in the list's.
      {{"2026-03-10", "09:00", "2026-03-10", "10:00", false, "asia/tokyo"},
       {"DTSTART;TZID=Asia/Tokyo:20260310T090000", "DTEND;TZID=Asia/Tokyo:20260310T100000"},
       "2026-03-10T09:00:00|2026-03-10T00:00:00Z|Asia/Tokyo|2026-03-10T10:00:00|2026-03-10T01:00:00Z"},
      {{"2026-03-10", "10:00", "2026-03-10", "11:00", false, "UTC"},
       {"DTSTART:20260310T100000Z", "DTEND:20260310T110000Z"},
       "2026-03-10T10:00:00|2026-03-10T10:00:00Z|UTC|2026-03-10T11:00:00|2026-03-10T11:00:00Z"},
      {{"2026-03-10", "10:00", "2026-03-10", "11:00", false, "floating"},
       {"DTSTART:20260310T100000", "DTEND:20260310T110000"}, "2026-03-10T10:00:00|-|-|2026-03-10T11:00:00|-"},
      // Berlin springs forward from 02:00 to 03:00 on 2026-03-29.
      {{"2026-03-29", "01:00", "2026-03-29", "04:00", false, "Europe/Berlin"},
       {"DTSTART;TZID=Europe/Berlin:20260329T010000", "DTEND;TZID=Europe/Berlin:20260329T040000"},
       "2026-03-29T01:00:00|2026-03-29T00:00:00Z|Europe/Berlin|2026-03-29T04:00:00|2026-03-29T02:00:00Z"},
      // 02:30 does not exist that day: read with the offset before the gap.
      {{"2026-03-29", "02:30", "2026-03-29", "04:00", false, "Europe/Berlin"},
       {"DTSTART;TZID=Europe/Berlin:20260329T023000", "DTEND;TZID=Europe/Berlin:20260329T040000"},
       "2026-03-29T02:30:00|2026-03-29T01:30:00Z|Europe/Berlin|2026-03-29T04:00:00|2026-03-29T02:00:00Z"},
      // An end at midnight is 00:00 of the next day.
      {{"2026-06-01", "22:00", "2026-06-02", "0:00", false, "Europe/Berlin"},
       {"DTSTART;TZID=Europe/Berlin:20260601T220000", "DTEND;TZID=Europe/Berlin:20260602T000000"},
       "2026-06-01T22:00:00|2026-06-01T20:00:00Z|Europe/Berlin|2026-06-02T00:00:00|2026-06-01T22:00:00Z"},
  };
  // Keyed by UID because summaries repeat: the first and third case are both called "Case
  // 2026-03-10 Europe/Berlin". The pointers refer to the cases array, which outlives the map.
  std::map<std::string, const Case*> by_uid;
  for (const Case& c : cases) {
    create(Edate(3, 10, 2026), [&c](const std::string& d) {
      set_text(d + ".form.summary", "Case " + c.times.start_date + " " + c.times.zone);
      set_times(d, c.times);
      press(d, "Create");
      // A successful Create destroys the dialog, so one that still exists has refused the input.
      // The step reports the form's message and then cancels, answering "yes" to the question, so
      // that create() can return.
      if (tk::Interp::current().exists(d)) {
        ADD_FAILURE() << "refused: " << call({d + ".form.error", "cget", "-text"});
        testsupport::answer_message_boxes(d, {"yes"}, std::make_shared<std::vector<SeenBox>>());
        press(d, "Cancel");
      }
    });
    const auto events = events_of("home.ics");
    // by_uid holds one entry for each earlier case, so this proves that Create added exactly one
    // event. It must be an ASSERT: the next line takes back(), which needs a non-empty vector.
    ASSERT_EQ(events.size(), by_uid.size() + 1) << c.times.start_time << " " << c.times.zone;
    const ical::Component& e = *events.back();
    V written;
    for (const char* name : {"DTSTART", "DTEND"})
      written.push_back(std::string(e.find(name)->line()));
    EXPECT_EQ(written, c.written) << c.times.zone;
    by_uid[uid_of(e)] = &c;
  }
  // One VTIMEZONE for each zone named by TZID, however many events name it.
  V defined;
  for (const auto& vtz : calendar("home.ics").children("VTIMEZONE"))
    defined.push_back(std::string(vtz->find("TZID")->value()));
  // The order is that of first use. UTC times carry a Z and floating ones no TZID, so neither has
  // a VTIMEZONE, and the six Berlin cases with a time share a single one.
  EXPECT_EQ(defined, (V{"Europe/Berlin", "Asia/Tokyo"}));
  EXPECT_TRUE(dirty("home.ics"));

  // With 2>&1 the script's error text lands in out as well, and so appears in the messages of the
  // checks below.
  const std::string out =
      command_output("/usr/bin/python3 '" MOBRIN_SOURCE_DIR "/tests/probe/event_times_probe.py' '" + file_of("home.ics") + "' 2>&1");
  std::size_t seen = 0;
  for (const std::string& line : lines_of(out)) {
    // The UID is the text before the first bar. A line without a bar, such as one from a Python
    // error, is taken whole, matches no UID and is skipped.
    const std::string uid = line.substr(0, line.find('|'));
    const auto it = by_uid.find(uid);
    if (it == by_uid.end()) continue;
    ++seen;
    // The probe prints one more column than peer lists, and it is "-" for these events.
    EXPECT_EQ(line, uid + "|" + it->second->peer + "|-") << "python3-icalendar said:\n" << out;
  }
  // Without this count an empty or failed probe run would pass, since the loop would have had
  // nothing to compare.
  EXPECT_EQ(seen, by_uid.size()) << out;
}

TEST_F(FullForm, RefusedInputsSayWhichFieldAndWhyAndKeepEverythingTyped) {
  struct Case {
    Times times;
    // Just the beginning is compared, which pins the field named and, where given, the reason, and
    // leaves the rest of the wording free.
    std::string message_starts;
  };
  const Case cases[] = {
      {{"2026-03-10", "11:00", "2026-03-10", "10:00", false, "Europe/Berlin"}, "End"},
      {{"2026-03-10", "", "2026-03-09", "", true, "Europe/Berlin"}, "End"},
      {{"2/30/2026", "10:00", "2026-03-10", "11:00", false, "Europe/Berlin"}, "Start date: no such date"},
      {{"2026-03-10", "25:00", "2026-03-10", "11:00", false, "Europe/Berlin"}, "Start time:"},
      {{"2026-03-10", "10:00", "2026-03-10", "", false, "Europe/Berlin"}, "End time: empty"},
      {{"2026-03-10", "10:00", "2026-03-10", "11:00", false, "Mars/Olympus"}, "Time zone: no zone is called"},
  };
  for (const Case& c : cases) {
    // Shared between the step and the test body, because the number of boxes is checked after the
    // dialog has closed.
    auto seen = std::make_shared<std::vector<SeenBox>>();
    create(Edate(3, 10, 2026), [&c, seen](const std::string& d) {
      set_text(d + ".form.summary", "Kept");
      set_times(d, c.times);
      press(d, "Create");
      // Inside the lambda a failed ASSERT leaves the step, not the test, so the checks after
      // create() still run.
      ASSERT_TRUE(tk::Interp::current().exists(d)) << c.message_starts;
      const std::string said = call({d + ".form.error", "cget", "-text"});
      // rfind with position 0 tests for a prefix: it returns 0 when the text starts with the
      // expected words and npos otherwise.
      EXPECT_EQ(said.rfind(c.message_starts, 0), 0u) << said;
      // The entries are compared as raw text, so "2/30/2026" has to come back just as typed,
      // neither reformatted nor corrected to a real date.
      const Times now = times_in(d);
      EXPECT_EQ(now.start_date, c.times.start_date);
      EXPECT_EQ(now.end_date, c.times.end_date);
      EXPECT_EQ(now.start_time, c.times.start_time);
      EXPECT_EQ(now.end_time, c.times.end_time);
      EXPECT_EQ(now.zone, c.times.zone);
      EXPECT_EQ(get(d + ".form.summary"), "Kept");
      // Mended, the same dialog stores it and the message goes.
      testsupport::answer_message_boxes(d, {"yes"}, seen);
      press(d, "Cancel");
    });
    // A refusal must leave no trace: no event, and a calendar not marked as changed. The single
    // box is the question raised by Cancel, as the inputs differ from those the dialog opened
    // with.
    EXPECT_TRUE(events_of("home.ics").empty()) << c.message_starts;
    EXPECT_FALSE(dirty("home.ics"));
    EXPECT_EQ(seen->size(), 1u);
  }
}

TEST_F(FullForm, TheSummaryPromptIsSelectedOnFocusSoTypingReplacesIt) {
  // The summary behaves alike in both forms, so the first part runs for each. The zone part needs
  // the full form, as the plain one has no zone row.
  for (const bool full : {true, false}) {
    use_settings({{"fullform", Value(full)}}, testsupport::dialog_settings());
    create(Edate(3, 10, 2026), [full](const std::string& d) {
      const std::string summary = d + ".form.summary";
      call({"focus", "-force", summary});
      call({"update"});
      ASSERT_EQ(call({summary, "selection", "present"}), "1");
      EXPECT_EQ(call({summary, "index", "sel.first"}), "0");
      // sel.last is the index just after the last selected character, so the selection covers the
      // prompt's eight characters from the start.
      EXPECT_EQ(call({summary, "index", "sel.last"}), "8");
      // Tk's own entry binding replaces the selection with the key pressed. If nothing were
      // selected, the prompt would remain around the "D".
      call({"event", "generate", summary, "<KeyPress>", "-keysym", "D"});
      call({"update"});
      EXPECT_EQ(get(summary), "D");
      // A typed summary is left alone when the field gets the focus again.
      call({"focus", "-force", d + ".form.desc.text"});
      call({"focus", "-force", summary});
      call({"update"});
      EXPECT_EQ(call({summary, "selection", "present"}), "0");
      if (full) {
        // The zone shown is selected too, so a few letters typed look for another.
        const std::string zone = d + ".form.zone.entry";
        // Before anything is typed the list offers every zone.
        const std::string all = call({zone, "cget", "-values"});
        // The two special names come ahead of the IANA zones. The failure message is cut to 80
        // characters because the list is long.
        EXPECT_EQ(all.rfind("UTC floating ", 0), 0u) << all.substr(0, 80);
        EXPECT_NE(all.find("Pacific/Auckland"), std::string::npos);
        // The form opens as all day with the zone disabled; unticking makes the entry usable, so
        // that it can take the focus and the key.
        call({d + ".form.allday", "invoke"});
        call({"focus", "-force", zone});
        call({"update"});
        EXPECT_EQ(call({zone, "selection", "present"}), "1");
        // The press puts the letter into the entry, replacing the selection. The release is sent
        // too, as a real keystroke would, and it is the event that narrows the list.
        call({"event", "generate", zone, "<KeyPress>", "-keysym", "u"});
        call({"event", "generate", zone, "<KeyRelease>", "-keysym", "u"});
        call({"update"});
        EXPECT_EQ(get(zone), "u");
        // The choices follow the letters typed: names of cities first.
        auto first_choices = [&zone](const std::string& typed) {
          // Sets the letters, sends one key release so that the form filters its list, and returns
          // the first choice. Cutting at the first space works because -values is a Tcl list and
          // these zone names contain no spaces.
          set_text(zone, typed);
          call({"event", "generate", zone, "<KeyRelease>", "-keysym", "a"});
          const std::string values = call({zone, "cget", "-values"});
          return values.substr(0, values.find(' '));
        };
        EXPECT_EQ(first_choices("u"), "UTC");
        EXPECT_EQ(first_choices("tok"), "Asia/Tokyo");
        // The match ignores case and looks at the city part of the name, with its underscore:
        // "new_y" finds America/New_York.
        EXPECT_EQ(first_choices("new_y"), "America/New_York");
        // Several European zones fit "eu", so the check covers the region and not which city is
        // listed first.
        EXPECT_EQ(first_choices("eu").substr(0, 7), "Europe/");
      }
      testsupport::answer_message_boxes(d, {"yes"}, std::make_shared<std::vector<SeenBox>>());
      press(d, "Cancel");
    });
  }
}

TEST_F(FullForm, TheQuickLineFillsTheFieldsWhichStayEditable) {
  struct Case {
    std::string line;
    Times times;
    std::string summary;
  };
  // Clicked on Wednesday 2026-03-11; a line without a date means that day.
  const Case cases[] = {
      {"10:30 11:15 Dentist", {"2026-03-11", "10:30", "2026-03-11", "11:15", false, "Europe/Berlin"}, "Dentist"},
      {"2026-12-20 2026-12-24 Trip", {"2026-12-20", "", "2026-12-24", "", true, "Europe/Berlin"}, "Trip"},
      {"tue 10:30 Dentist", {"2026-03-17", "10:30", "2026-03-17", "11:30", false, "Europe/Berlin"}, "Dentist"},
  };
  for (const Case& c : cases) {
    create(Edate(3, 11, 2026), [&c](const std::string& d) {
      // type() and not set_text, because the fields are filled in response to the key event. "tue
      // 10:30 Dentist", with Wednesday 2026-03-11 clicked, means the following Tuesday,
      // 2026-03-17, and without an end it lasts an hour, to 11:30.
      type(d + ".form.quick", c.line);
      const Times now = times_in(d);
      EXPECT_EQ(now.start_date, c.times.start_date) << c.line;
      EXPECT_EQ(now.end_date, c.times.end_date) << c.line;
      EXPECT_EQ(now.all_day, c.times.all_day) << c.line;
      // For an all-day line the time entries play no part, so their content is not checked.
      if (!c.times.all_day) {
        EXPECT_EQ(now.start_time, c.times.start_time) << c.line;
        EXPECT_EQ(now.end_time, c.times.end_time) << c.line;
      }
      EXPECT_EQ(get(d + ".form.summary"), c.summary) << c.line;
      EXPECT_EQ(call({d + ".form.error", "cget", "-text"}), "");
      // A line that does not read says why and leaves the fields alone.
      type(d + ".form.quick", "2/30/2026 Trip");
      EXPECT_EQ(call({d + ".form.error", "cget", "-text"}).rfind("Quick: not a date or time: 2/30/2026", 0), 0u)
          << call({d + ".form.error", "cget", "-text"});
      EXPECT_EQ(times_in(d).start_date, c.times.start_date);
      // Still editable after the line filled it.
      set_text(d + ".form.summary", c.summary + " (edited)");
      // The Quick line still holds the unreadable text at this point. Create must go by the fields
      // alone, and the three events counted below show that it does.
      press(d, "Create");
    });
  }
  const auto events = events_of("home.ics");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]->find("DTSTART")->line(), "DTSTART;TZID=Europe/Berlin:20260311T103000");
  EXPECT_EQ(events[0]->find("SUMMARY")->line(), "SUMMARY:Dentist (edited)");
  // The line named 2026-12-24 as the last day, so the exclusive DTEND is the 25th.
  EXPECT_EQ(events[1]->find("DTEND")->line(), "DTEND;VALUE=DATE:20261225");
  EXPECT_EQ(events[2]->find("DTEND")->line(), "DTEND;TZID=Europe/Berlin:20260317T113000");
}

TEST_F(FullForm, TheEndFollowsTheStartAndAllDayHidesTheTimes) {
  create(Edate(3, 10, 2026), [](const std::string& d) {
    const std::string f = d + ".form";
    // Opens all day on the clicked day, the time entries hidden, no zone.
    Times now = times_in(d);
    EXPECT_TRUE(now.all_day);
    EXPECT_EQ(now.start_date, "2026-03-10");
    EXPECT_EQ(now.end_date, "2026-03-10");
    EXPECT_EQ(call({"winfo", "ismapped", f + ".start.time"}), "0");
    EXPECT_EQ(call({f + ".zone.entry", "instate", "disabled"}), "1");
    // Unticked: an hour from 09:00 on that day, times shown, zone usable.
    call({f + ".allday", "invoke"});
    // Mapping of widgets happens in Tk's idle work, so without this update winfo ismapped could
    // still report the old state.
    call({"update"});
    now = times_in(d);
    EXPECT_EQ(V({now.start_date, now.start_time, now.end_date, now.end_time}),
              V({"2026-03-10", "09:00", "2026-03-10", "10:00"}));
    EXPECT_EQ(call({"winfo", "ismapped", f + ".start.time"}), "1");
    EXPECT_EQ(call({f + ".zone.entry", "instate", "disabled"}), "0");
    // A start typed moves the end; an end typed changes the length.
    type(f + ".start.time", "14:00");
    EXPECT_EQ(get(f + ".end.time"), "15:00");
    type(f + ".end.time", "16:30");
    type(f + ".start.time", "23:00");
    EXPECT_EQ(get(f + ".end.date"), "2026-03-11");
    EXPECT_EQ(get(f + ".end.time"), "01:30");
    type(f + ".start.date", "3/20/2026");
    EXPECT_EQ(get(f + ".end.date"), "2026-03-21");
    // Whole days move the same way.
    call({f + ".allday", "invoke"});
    // An end on the 22nd lies two days after the start on the 20th, so a start on December 30
    // gives January 1 of the next year.
    type(f + ".end.date", "2026-03-22");
    type(f + ".start.date", "2026-12-30");
    EXPECT_EQ(get(f + ".end.date"), "2027-01-01");
    testsupport::answer_message_boxes(d, {"yes"}, std::make_shared<std::vector<SeenBox>>());
    press(d, "Cancel");
  });
  // On today a timed event starts at the next whole hour.
  const Edate today = mobrin::local_today();
  create(today, [today](const std::string& d) {
    const std::tm now = mobrin::local_now();
    call({d + ".form.allday", "invoke"});
    const Times t = times_in(d);
    char expected[16];
    // At 14:20 this expects "15:00". From 23:00 on there is no later whole hour on the same day,
    // so the start stays at "23:00" and the date at today.
    std::snprintf(expected, sizeof expected, "%02d:00", now.tm_hour < 23 ? now.tm_hour + 1 : 23);
    EXPECT_EQ(t.start_time, expected);
    EXPECT_EQ(t.start_date, mobrin::date_text(today));
    // Unticking changed an input: Cancel asks first.
    testsupport::answer_message_boxes(d, {"yes"}, std::make_shared<std::vector<SeenBox>>());
    press(d, "Cancel");
  });
}

TEST_F(FullForm, ViewEditOfAnInvitationChangingOnlyTheTimeKeepsEveryOtherByte) {
  const std::string text = slurp(MOBRIN_CORPUS_DIR "/ical4j/tmeher.ics");
  ASSERT_FALSE(text.empty());
  stdout_lines([&] { mobrin::load_calendar_text("Calendars/work.ics", "work.ics", text); });
  // The baseline is the loaded calendar written out again, not the file's text, so any difference
  // found later comes from the edit and not from the way serialize formats lines.
  const V was = unfolded(ical::serialize(calendar("work.ics")));
  // The event is looked up under October 11, its date in the zone it was written in, although in
  // Berlin it begins on October 12. The UID is tested before uid_of, which dereferences it.
  const EventDataPtr r = stored(Edate(10, 11, 2004), events_of("work.ics").at(0)->find("UID")
                                                          ? uid_of(*events_of("work.ics").at(0))
                                                          : "");
  ASSERT_TRUE(r);
  edit(r, Edate(10, 11, 2004), [](const std::string& d) {
    const std::string f = d + ".form";
    const Times t = times_in(d);
    // The event's own times in the zone it was written in, and here beside them.
    EXPECT_EQ(V({t.start_date, t.start_time, t.end_date, t.end_time}),
              V({"2004-10-11", "22:30", "2004-10-12", "00:00"}));
    EXPECT_FALSE(t.all_day);
    EXPECT_EQ(t.zone, "Pacific Time (US & Canada), Tijuana");
    // 22:30 in Pacific daylight time (UTC-7) is 05:30 UTC, which is 07:30 in Berlin summer time.
    // The end at midnight becomes 09:00 the same way, so one date is enough for both.
    EXPECT_EQ(call({f + ".zone.local", "cget", "-text"}), "here: 2004-10-12 07:30 to 09:00");
    EXPECT_EQ(get(f + ".location"), "Test Location");
    EXPECT_EQ(call({f + ".details", "cget", "-text"}),
              "Organizer: Meher Tendjoukian\n2 attendees\nStatus: CONFIRMED");
    type(f + ".start.time", "23:30");
    EXPECT_EQ(get(f + ".end.time"), "01:00");
    press(d, "Update");
  });
  const V is = unfolded(ical::serialize(calendar("work.ics")));
  // Equal counts mean that no line was added or removed. The loop below depends on it, since it
  // compares both lists by the same index.
  ASSERT_EQ(was.size(), is.size());
  V changed;
  // Only the part before the first colon is kept, the name with its parameters. That pins which
  // properties changed, and their zone parameter, without depending on values such as the current
  // time in DTSTAMP.
  for (std::size_t i = 0; i < was.size(); ++i)
    if (was[i] != is[i]) changed.push_back(is[i].substr(0, is[i].find(':')));
  EXPECT_EQ(changed, (V{"DTSTAMP", "DTSTART;TZID=\"Pacific Time (US & Canada), Tijuana\"",
                        "DTEND;TZID=\"Pacific Time (US & Canada), Tijuana\"", "SEQUENCE", "LAST-MODIFIED"}));
  // r was fetched before the edit, so this also shows that the update reached the event object it
  // refers to and did not leave it stale.
  EXPECT_EQ(std::string(r->veventobj->find("DTSTART")->value()), "20041011T233000");
  EXPECT_EQ(std::string(r->veventobj->find("DTEND")->value()), "20041012T010000");
  EXPECT_TRUE(dirty("work.ics"));
}

TEST_F(FullForm, PasteOfATimedEventKeepsItsTimeZoneAndAlarmOnTheNewDay) {
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
      "BEGIN:VEVENT\r\nUID:src-1\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Call\r\n"
      "DTSTART;TZID=Asia/Tokyo:20260305T223000\r\nDTEND;TZID=Asia/Tokyo:20260306T000000\r\n"
      "LOCATION:Room 4\r\nORGANIZER:mailto:a@example.org\r\nATTENDEE:mailto:b@example.org\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Call\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"
      "END:VEVENT\r\nEND:VCALENDAR\r\n";
  stdout_lines([&] { mobrin::load_calendar_text("Calendars/work.ics", "work.ics", text); });
  const EventDataPtr copied = stored(Edate(3, 5, 2026), "src-1");
  ASSERT_TRUE(copied);
  // Registered directly, because create() waits for the other title and constructs the dialog
  // without a source event.
  when_dialog(PASTE, [](const std::string& d) {
    const Times t = times_in(d);
    // The start takes the clicked day and keeps its time of day. The source ended at midnight of
    // the following day, so the copy ends on April 3.
    EXPECT_EQ(V({t.start_date, t.start_time, t.end_date, t.end_time, t.zone}),
              V({"2026-04-02", "22:30", "2026-04-03", "00:00", "Asia/Tokyo"}));
    EXPECT_EQ(get(d + ".form.location"), "Room 4");
    EXPECT_FALSE(tk::Interp::current().exists(d + ".form.quick"));
    press(d, "Create");
  });
  stdout_lines([&] { AddEventDialog dialog(".", Edate(4, 2, 2026), "Paste", copied, copied->calendar); });
  const auto events = events_of("work.ics");
  ASSERT_EQ(events.size(), 2u);
  const ical::Component& pasted = *events[1];
  // The copy needs a UID of its own; with the source's, both would count as the same event.
  EXPECT_NE(uid_of(pasted), "src-1");
  EXPECT_EQ(pasted.find("DTSTART")->line(), "DTSTART;TZID=Asia/Tokyo:20260402T223000");
  EXPECT_EQ(pasted.find("DTEND")->line(), "DTEND;TZID=Asia/Tokyo:20260403T000000");
  EXPECT_EQ(pasted.find("LOCATION")->line(), "LOCATION:Room 4");
  EXPECT_TRUE(pasted.has_child("VALARM"));
  // The invited people and the organizer belong to the source's meeting and are not carried over,
  // unlike the location and the alarm.
  EXPECT_FALSE(pasted.has("ATTENDEE"));
  EXPECT_FALSE(pasted.has("ORGANIZER"));
  // The source text names Asia/Tokyo without defining it, so this single VTIMEZONE was added by
  // the paste.
  EXPECT_EQ(calendar("work.ics").children("VTIMEZONE").size(), 1u);
  // The source stays as it was.
  EXPECT_EQ(events[0]->find("DTSTART")->line(), "DTSTART;TZID=Asia/Tokyo:20260305T223000");
  // Besides being in the calendar's component list, the copy must be found under its new day.
  EXPECT_TRUE(stored(Edate(4, 2, 2026), uid_of(pasted)));
}

// The Repeat row: a weekly series on two days with an end date, as the
// independent reader reads its dates; a bad choice said in the form and
// nothing stored; a rule of another program shown as custom and kept byte
// for byte by an edit of the summary, and replaced when None is picked.
TEST_F(FullForm, TheRepeatRowWritesASeriesAndKeepsACustomRule) {
  auto pick = [](const std::string& box, const std::string& value) {
    // Setting a combobox from code changes its text but does not raise <<ComboboxSelected>>, so
    // the event is generated by hand to make the form react.
    call({box, "set", value});
    call({"event", "generate", box, "<<ComboboxSelected>>"});
    call({"update"});
  };
  create(Edate(1, 4, 2027), [&](const std::string& d) {  // a Monday
    const std::string r = d + ".form.repeat";
    set_text(d + ".form.summary", "Standup");
    set_times(d, {"2027-01-04", "09:00", "2027-01-04", "09:15", false, "Europe/Berlin"});
    pick(r + ".freq", "Weekly");
    // The boxes go from the first day of the week, as the month grid does.
    const std::string days = r + ".days";
    EXPECT_EQ(call({"pack", "slaves", days}), days + ".d0 " + days + ".d1 " + days + ".d2 " + days + ".d3 " + days +
                                                 ".d4 " + days + ".d5 " + days + ".d6");
    EXPECT_EQ(call({"set", call({r + ".days.d1", "cget", "-variable"})}), "1") << "the start's weekday is ticked";
    call({r + ".days.d1", "invoke"});  // unticked: refused
    press(d, "Create");
    ASSERT_TRUE(tk::Interp::current().exists(d));
    EXPECT_EQ(call({d + ".form.error", "cget", "-text"}), "Repeat: tick at least one weekday");
    // d1 is Monday, the start's own weekday, and d4 is Thursday; the numbers count from Sunday as
    // d0.
    call({r + ".days.d1", "invoke"});
    call({r + ".days.d4", "invoke"});
    type(r + ".every", "2");
    pick(r + ".ends", "until");
    type(r + ".until", "2027-02-04");
    EXPECT_EQ(call({r + ".words", "cget", "-text"}), "Every 2 weeks on Monday and Thursday, until 2/4/2027");
    press(d, "Create");
  });
  ASSERT_EQ(events_of("home.ics").size(), 1u);
  const ical::Component& made = *events_of("home.ics")[0];
  // UNTIL is given in UTC because the start has a zone: 09:00 in Berlin on February 4 is 08:00Z in
  // winter. It equals the start of that day's occurrence, so the last Thursday still belongs to
  // the series.
  EXPECT_EQ(made.find("RRULE")->line(), "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;UNTIL=20270204T080000Z");
  // Every second week from January 4 gives the weeks of January 4, January 18 and February 1, each
  // with a Monday and a Thursday: six dates, with the weeks between left out.
  EXPECT_EQ(testsupport::reference_dates(ical::serialize(calendar("home.ics")), "2027-01-01", "2027-12-31"),
            (V{"2027-01-04 09:00 2027-01-04 09:15 Standup", "2027-01-07 09:00 2027-01-07 09:15 Standup",
               "2027-01-18 09:00 2027-01-18 09:15 Standup", "2027-01-21 09:00 2027-01-21 09:15 Standup",
               "2027-02-01 09:00 2027-02-01 09:15 Standup", "2027-02-04 09:00 2027-02-04 09:15 Standup"}));

  // Two hours in BYHOUR go beyond what the row offers, so the rule has to be carried as text.
  const std::string custom_rule = "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;BYHOUR=1,2";
  stdout_lines([&] {
    mobrin::load_calendar_text("Calendars/work.ics", "work.ics",
                               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:c\r\nSUMMARY:Odd\r\n"
                               "DTSTART:20260329T010000\r\n" + custom_rule + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  });
  const EventDataPtr odd = stored(Edate(3, 29, 2026), "c");
  ASSERT_TRUE(odd);
  edit(odd, Edate(3, 29, 2026), [&](const std::string& d) {
    const std::string r = d + ".form.repeat";
    EXPECT_EQ(get(r + ".freq"), "Custom");
    EXPECT_EQ(call({r + ".words", "cget", "-text"}), "Custom: FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;BYHOUR=1,2");
    set_text(d + ".form.summary", "Odd, renamed");
    press(d, "Update");
  });
  // Compared as a whole line, so even a reordering of the rule's parts would fail.
  EXPECT_EQ(odd->veventobj->find("RRULE")->line(), custom_rule);
  // The second edit starts from the rule the first one kept. Picking None is an explicit choice
  // and therefore does remove it.
  edit(odd, Edate(3, 29, 2026), [&](const std::string& d) {
    pick(d + ".form.repeat.freq", "None");
    press(d, "Update");
  });
  EXPECT_FALSE(odd->veventobj->has("RRULE"));
}

// With the week starting on Monday the Repeat row's boxes start there too.
TEST_F(FullForm, TheRepeatRowsWeekdaysStartOnTheUsersFirstDay) {
  use_settings({{"fullform", Value(true)}, {"weekstart", Value("monday")}}, testsupport::dialog_settings());
  std::string order;
  create(Edate(1, 4, 2027), [&](const std::string& d) {
    const std::string r = d + ".form.repeat";
    // pack slaves lists the widget paths in display order, separated by spaces; the text after the
    // last dot is the box's name.
    std::istringstream boxes(call({"pack", "slaves", r + ".days"}));
    for (std::string box; boxes >> box;) order += (order.empty() ? "" : " ") + box.substr(box.rfind('.') + 1);
    press(d, "Cancel");
  });
  // The names stay tied to their weekdays and just the order of display changes: Sunday's d0 moves
  // to the end.
  EXPECT_EQ(order, "d1 d2 d3 d4 d5 d6 d0");
}

TEST_F(FullForm, TheRowsComeFromTheSettingAndTheDialog) {
  auto labels = [](const std::string& d) {
    // Walks the labels l0, l1 and so on until one does not exist, so it relies on the form
    // numbering its rows without gaps.
    V out;
    for (int row = 0;; ++row) {
      const std::string l = d + ".form.l" + std::to_string(row);
      if (!tk::Interp::current().exists(l)) return out;
      out.push_back(call({l, "cget", "-text"}));
    }
  };
  // Filled inside the step, while the widgets still exist, and compared after the dialog has
  // closed.
  V seen_create;
  create(Edate(3, 10, 2026), [&](const std::string& d) {
    seen_create = labels(d);
    press(d, "Cancel");
  });
  EXPECT_EQ(seen_create, (V{"Quick:", "Calendar:", "Summary:", "Start:", "End:", "All day:", "Time zone:",
                            "Repeat:", "Location:", "Description:", "Category:"}));

  stdout_lines([&] {
    mobrin::load_calendar_text("Calendars/work.ics", "work.ics",
                               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:p\r\nSUMMARY:Plain\r\n"
                               "DTSTART;VALUE=DATE:20260310\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  });
  V seen_edit;
  edit(stored(Edate(3, 10, 2026), "p"), Edate(3, 10, 2026), [&](const std::string& d) {
    seen_edit = labels(d);
    press(d, "Cancel");
  });
  // Nothing the form cannot edit: no Details row.
  EXPECT_EQ(seen_edit, (V{"Calendar:", "Summary:", "Start:", "End:", "All day:", "Time zone:", "Repeat:",
                          "Location:", "Description:", "Category:"}));

  // Takes effect for the next dialog opened, which must then build the short form with none of the
  // start entries.
  use_settings({{"fullform", Value(false)}}, testsupport::dialog_settings());
  V seen_plain;
  create(Edate(3, 10, 2026), [&](const std::string& d) {
    seen_plain = labels(d);
    EXPECT_FALSE(tk::Interp::current().exists(d + ".form.start"));
    press(d, "Cancel");
  });
  EXPECT_EQ(seen_plain, (V{"Date:", "Calendar:", "Summary:", "Description:", "Category:"}));
}

}  // namespace

// The Reminder row: a new timed event starts with defaultreminder, "+"
// adds another; an event's own alarms show, an edit of another field keeps
// them byte for byte, None removes one, and an alarm the row cannot show
// (e-mail) is named and kept whatever the menus say.
TEST_F(FullForm, TheReminderRowWritesAlarmsAndKeepsThoseItCannotShow) {
  use_settings({{"fullform", Value(true)}, {"reminders", Value(true)}, {"defaultreminder", Value("15m")}},
               testsupport::dialog_settings());
  auto pick = [](const std::string& box, const std::string& value) {
    call({box, "set", value});
    call({"event", "generate", box, "<<ComboboxSelected>>"});
    call({"update"});
  };
  create(Edate(1, 4, 2027), [&](const std::string& d) {
    const std::string r = d + ".form.reminders";
    set_text(d + ".form.summary", "Dentist");
    set_times(d, {"2027-01-04", "09:00", "2027-01-04", "09:30", false, "Europe/Berlin"});
    // The setting's "15m" appears in the wording of the menu, which is also the wording that
    // pick() has to use.
    EXPECT_EQ(get(r + ".r0"), "15 minutes before");
    call({r + ".plus", "invoke"});
    pick(r + ".r1", "1 day before");
    press(d, "Create");
  });
  ASSERT_EQ(events_of("home.ics").size(), 1u);
  const auto alarms = events_of("home.ics")[0]->children("VALARM");
  ASSERT_EQ(alarms.size(), 2u);
  // The alarm's description is the summary typed in the form, and the fifteen minutes before the
  // start become a negative duration.
  EXPECT_EQ(ical::serialize(*alarms[0]),
            "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Dentist\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n");
  EXPECT_EQ(alarms[1]->find("TRIGGER")->line(), "TRIGGER:-P1D");

  // Built to show any rewriting: an unknown property with a quoted semicolon in its parameter, and
  // a trigger counted from the event's end.
  const std::string email = "BEGIN:VALARM\r\nACTION:EMAIL\r\nX-KEEP;A=\"b;c\":as written\r\nDESCRIPTION:d\r\n"
                            "SUMMARY:s\r\nATTENDEE:mailto:a@example.org\r\nTRIGGER;RELATED=END:PT0S\r\nEND:VALARM\r\n";
  const std::string display = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Talk\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\n";
  stdout_lines([&] {
    mobrin::load_calendar_text("Calendars/work.ics", "work.ics",
                               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:t\r\nSUMMARY:Talk\r\n"
                               "DTSTART:20260310T100000\r\n" + display + email + "END:VEVENT\r\nEND:VCALENDAR\r\n");
  });
  const EventDataPtr talk = stored(Edate(3, 10, 2026), "t");
  ASSERT_TRUE(talk);
  edit(talk, Edate(3, 10, 2026), [&](const std::string& d) {
    EXPECT_EQ(get(d + ".form.reminders.r0"), "30 minutes before");
    // The e-mail alarm gets no menu of its own; it appears in the "also kept" text instead.
    EXPECT_FALSE(tk::Interp::current().exists(d + ".form.reminders.r1"));
    EXPECT_EQ(call({d + ".form.reminders.kept", "cget", "-text"}), "also kept: EMAIL alarm");
    // The display alarm's description stays "Talk" although the summary changes, so an alarm
    // rebuilt from the form would be noticed.
    set_text(d + ".form.summary", "Talk, moved room");
    press(d, "Update");
  });
  // Reads the event's alarms afresh at each call, so the same helper serves after both edits.
  // Joining them in order also checks that they keep their sequence.
  auto alarms_text = [&] {
    std::string t;
    for (const auto& a : talk->veventobj->children("VALARM")) t += ical::serialize(*a);
    return t;
  };
  EXPECT_EQ(alarms_text(), display + email);
  edit(talk, Edate(3, 10, 2026), [&](const std::string& d) {
    pick(d + ".form.reminders.r0", "None");
    press(d, "Update");
  });
  // None removes the one alarm that its menu stood for, and the e-mail alarm remains unchanged to
  // the byte.
  EXPECT_EQ(alarms_text(), email);
}
