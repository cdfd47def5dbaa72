// The event form dialogs constructed directly against the real Tk: layout,
// styling and menus, calendar preselection, the Cancel question over
// normalised inputs, what Create and Update store, display sanitising, and
// settings that Tk refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>

#include "gui/add_event_dialog.h"
#include "gui/click_state.h"
#include "gui/edit_event_dialog.h"
#include "gui/styling.h"
#include "gui/tk/command.h"
#include "store/tables.h"
#include "support/dialog_driver.h"
#include "support/dialog_fixture.h"

using mobrin::AddEventDialog;
using mobrin::Edate;
using mobrin::EditEventDialog;
using mobrin::EventDataPtr;
using mobrin::Value;
using testsupport::pick_menu;
using testsupport::press;
using testsupport::SeenBox;
using testsupport::set_text;
using testsupport::stdout_lines;
using testsupport::when_dialog;
using V = std::vector<std::string>;

namespace {

const std::string CREATE = "Mobrin 3.0 - Create Event";
const std::string PASTE = "Mobrin 3.0 - Paste Event";
const std::string EDIT = "Mobrin 3.0 - View/Edit Event";

std::string call(tk::Words words) { return tk::Interp::current().call(words); }
std::string cget(const std::string& w, const char* option) { return call({w, "cget", option}); }
// A Tk text widget keeps one newline of its own at the end; end-1c leaves it out, so an empty
// widget gives an empty text, while newlines that belong to the content stay.
std::string text_of(const std::string& w) { return call({w, "get", "1.0", "end-1c"}); }
V menu_labels(const std::string& menubutton) {
  const std::string menu = cget(menubutton, "-menu");
  V out;
  // An empty menu has no last index and Tk answers "none", which stoi could not parse.
  const std::string last = call({menu, "index", "end"});
  if (last == "none") return out;
  for (int i = 0; i <= std::stoi(last); ++i) out.push_back(call({menu, "entrycget", i, "-label"}));
  return out;
}
// Pack or grid options of a widget, as one text.
std::string info(const char* manager, const std::string& w) { return call({manager, "info", w}); }
// The blanks around both texts let an option match at either end and only as a whole: "-sticky w"
// does not match "-sticky we".
bool has_option(const std::string& info, const std::string& option_value) {
  return (" " + info + " ").find(" " + option_value + " ") != std::string::npos;
}

class EventForm : public testsupport::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The descriptions are written as in a calendar file, with a backslash and an n that become a
    // newline on loading. So standup holds "Daily" and three newlines, review a single newline.
    // home.ics has no events but gives the Create form a second calendar to offer.
    load("work.ics", {{"w-1", "20250312", "Standup", "work", "Daily\\n\\n\\n"},
                      {"w-2", "20250312", "Review", "", "\\n"}});
    load("home.ics", {});
    // These point to the stored records themselves, so a test sees changes made by the dialog
    // through them.
    standup = stored(Edate(3, 12, 2025), "w-1");
    review = stored(Edate(3, 12, 2025), "w-2");
  }
  // Runs a Create dialog for 03/12/2025 over "." whose on-screen step is `step`.
  void create(std::function<void(const std::string&)> step) {
    // Registering comes first, as the dialog's constructor blocks until the step has closed it.
    when_dialog(CREATE, std::move(step));
    stdout_lines([] { AddEventDialog dialog(".", Edate(3, 12, 2025)); });
  }
  void edit(const EventDataPtr& r, std::function<void(const std::string&)> step) {
    when_dialog(EDIT, std::move(step));
    stdout_lines([&] { EditEventDialog dialog(".", Edate(3, 12, 2025), r->calendar, r); });
  }
  EventDataPtr standup, review;
};

TEST_F(EventForm, CreateFormRowsStylingAndCategoryMenu) {
  create([](const std::string& d) {
    const std::string form = d + ".form";
    V labels;
    // The labels are named l0 to l4 after their grid rows. Description is in row 3, the row that
    // must have the weight, and so take the extra height, further down.
    for (int row = 0; row < 5; ++row) {
      const std::string l = form + ".l" + std::to_string(row);
      labels.push_back(cget(l, "-text"));
      EXPECT_TRUE(has_option(info("grid", l), "-column 0")) << l;
      EXPECT_TRUE(has_option(info("grid", l), "-sticky nesw")) << info("grid", l);
    }
    EXPECT_EQ(labels, (V{"Date:", "Calendar:", "Summary:", "Description:", "Category:"}));
    EXPECT_EQ(cget(form + ".date", "-text"), "03/12/2025");
    EXPECT_TRUE(has_option(info("grid", form + ".date"), "-sticky w"));
    EXPECT_TRUE(has_option(info("grid", form + ".summary"), "-sticky ew"));
    EXPECT_TRUE(has_option(info("grid", form + ".desc"), "-sticky nesw"));
    EXPECT_EQ(call({"grid", "rowconfigure", form, 3, "-weight"}), "1");
    EXPECT_EQ(call({"grid", "columnconfigure", form, 1, "-weight"}), "1");

    const std::string summary = form + ".summary";
    const std::string text = form + ".desc.text";
    EXPECT_EQ(call({summary, "get"}), "Enter...");
    EXPECT_EQ(text_of(text), "");
    EXPECT_EQ(call({form + ".cat.entry", "get"}), "");
    for (const std::string& w : {summary, text, form + ".cat.entry", form + ".cat.menu",
                                 form + ".date", form + ".calendar"}) {
      EXPECT_EQ(testsupport::rgb(cget(w, "-background")), testsupport::rgb("white")) << w;
      EXPECT_EQ(testsupport::rgb(cget(w, "-foreground")), testsupport::rgb("#1f2933")) << w;
      EXPECT_EQ(cget(w, "-font"), "{DejaVu Sans} 10 normal") << w;
    }
    for (const std::string& w : {summary, text, form + ".cat.entry"})
      EXPECT_EQ(testsupport::rgb(cget(w, "-insertbackground")), testsupport::rgb("#1f2933")) << w;
    EXPECT_EQ(cget(text, "-height"), "6");
    EXPECT_EQ(cget(text, "-width"), "50");
    EXPECT_EQ(cget(text, "-wrap"), "word");
    EXPECT_EQ(testsupport::rgb(cget(form, "-background")), testsupport::rgb("#e4e8ee"));

    // Toolbar under the form: Create on the left, Cancel on the right.
    const std::string toolbar = d + ".toolbar";
    EXPECT_TRUE(has_option(info("pack", toolbar), "-side bottom"));
    EXPECT_TRUE(has_option(info("pack", testsupport::find_button(toolbar, "Create")), "-side left"));
    EXPECT_TRUE(has_option(info("pack", testsupport::find_button(toolbar, "Cancel")), "-side right"));
    EXPECT_EQ(cget(testsupport::find_button(toolbar, "Cancel"), "-font"), "{DejaVu Sans} 9 normal");

    // Category names sorted without regard to case; the pick fills the entry.
    const std::string menu = form + ".cat.menu";
    EXPECT_EQ(menu_labels(menu), (V{"Birthday", "holiday", "work"}));
    EXPECT_EQ(cget(menu, "-text"), "Choose...");
    // The text typed first shows that a pick replaces the entry's content and does not add to it.
    set_text(form + ".cat.entry", "something typed");
    pick_menu(menu, "holiday");
    EXPECT_EQ(call({form + ".cat.entry", "get"}), "holiday");
    EXPECT_EQ(cget(menu, "-text"), "holiday");
    // The entry began empty, so emptying it again undoes the change and Cancel closes without a
    // question, even though the menu button still reads "holiday".
    set_text(form + ".cat.entry", "");
    press(d, "Cancel");
  });
}

TEST_F(EventForm, EditFormShowsTheStoredEventAndItsToolbar) {
  edit(standup, [](const std::string& d) {
    const std::string form = d + ".form";
    // In this form the calendar is a plain label, not a menu as in the Create form, so it cannot
    // be changed here.
    EXPECT_EQ(call({"winfo", "class", form + ".calendar"}), "Label");
    EXPECT_EQ(cget(form + ".calendar", "-text"), "work.ics");
    EXPECT_EQ(call({form + ".summary", "get"}), "Standup");
    // Blank lines at the end of a stored description are shown.
    EXPECT_EQ(text_of(form + ".desc.text"), "Daily\n\n\n");
    EXPECT_EQ(call({form + ".cat.entry", "get"}), "work");
    const std::string toolbar = d + ".toolbar";
    const std::string update = testsupport::find_button(toolbar, "Update");
    const std::string copy = testsupport::find_button(toolbar, "Copy");
    const std::string del = testsupport::find_button(toolbar, "Delete");
    EXPECT_EQ(call({"winfo", "parent", update}), toolbar);
    EXPECT_EQ(call({"winfo", "parent", copy}), call({"winfo", "parent", del}));
    EXPECT_NE(call({"winfo", "parent", copy}), toolbar);
    // Tk computes geometry in idle time; without this call the rootx values below might not yet
    // reflect the packing.
    tk::Interp::current().update_idletasks();
    auto x = [](const std::string& w) { return std::stoi(call({"winfo", "rootx", w})); };
    const std::string cancel = testsupport::find_button(toolbar, "Cancel");
    EXPECT_LT(x(update), x(copy));
    EXPECT_LT(x(copy), x(del));
    EXPECT_LT(x(del), x(cancel));
    press(d, "Cancel");  // nothing typed: no question
  });
  EXPECT_FALSE(dirty("work.ics"));
}

TEST_F(EventForm, CalendarPreselection) {
  struct Case {
    V calendars;
    std::optional<std::string> initcalendar;
    std::string shown;
  };
  // With no calendar given, these cases expect the first name in sorted order unless a lower-case
  // default name is present: "Mobrin-default-calendar.ics" does not count, so "Apple.ics" wins,
  // while "mobrin-default-calendar-2.ics" does. A given calendar wins over both, as the last case
  // shows.
  const Case cases[] = {
      {{"b.ics", "a.ics"}, std::nullopt, "a.ics"},
      {{"zeta.ics", "Mobrin-default-calendar.ics", "Apple.ics"}, std::nullopt, "Apple.ics"},
      {{"zeta.ics", "mobrin-default-calendar-2.ics", "Apple.ics"}, std::nullopt,
       "mobrin-default-calendar-2.ics"},
      {{"zeta.ics", "mobrin-default-calendar.ics", "Apple.ics"}, std::string("zeta.ics"), "zeta.ics"},
  };
  for (const Case& c : cases) {
    // SetUp has loaded two calendars, so the tables are emptied for a case to see just its own
    // names. standup stays usable because the fixture holds its own pointer.
    mobrin::CalendarsTable.clear();
    mobrin::CalendarsDirty.clear();
    mobrin::EventsTable.clear();
    for (const auto& name : c.calendars) load(name, {});
    // std::sort compares by character code, so capitals come first: Apple.ics,
    // Mobrin-default-calendar.ics, zeta.ics. The menu keeps this order even when another name is
    // preselected.
    V sorted = c.calendars;
    std::sort(sorted.begin(), sorted.end());
    when_dialog(c.initcalendar ? PASTE : CREATE, [&](const std::string& d) {
      EXPECT_EQ(cget(d + ".form.calendar", "-text"), c.shown);
      EXPECT_EQ(menu_labels(d + ".form.calendar"), sorted);
      press(d, "Cancel");
    });
    stdout_lines([&] {
      if (c.initcalendar)
        AddEventDialog dialog(".", Edate(3, 12, 2025), "Paste", standup, c.initcalendar);
      else
        AddEventDialog dialog(".", Edate(3, 12, 2025));
    });
  }
}

TEST_F(EventForm, CancelAsksOnlyWhenANormalisedInputChanged) {
  struct Case {
    const char* what;
    bool on_edit;  // View/Edit of the stored "Standup", else Create
    std::function<void(const std::string& form)> change;
    bool asks;
  };
  // Newlines at the end of a description do not count as a change, and neither does text that ends
  // up as it began. Blanks do count. In the last case home.ics is preselected, being first in
  // order, so picking work.ics is a change.
  const Case cases[] = {
      {"nothing", false, [](const std::string&) {}, false},
      {"nothing in View/Edit", true, [](const std::string&) {}, false},
      {"summary typed and removed", false,
       [](const std::string& f) {
         call({f + ".summary", "insert", "end", "xyz"});
         // "Enter..." has eight characters, indices 0 to 7, so deleting from 8 takes off just the
         // added xyz.
         call({f + ".summary", "delete", 8, "end"});
       },
       false},
      {"newlines added to the description", false,
       [](const std::string& f) { call({f + ".desc.text", "insert", "end", "\n\n"}); }, false},
      {"newlines removed from the description", true,
       [](const std::string& f) { set_text(f + ".desc.text", "Daily"); }, false},
      {"the category the entry holds picked", true,
       [](const std::string& f) { pick_menu(f + ".cat.menu", "work"); }, false},
      {"a blank after the description", false,
       [](const std::string& f) { set_text(f + ".desc.text", " "); }, true},
      {"a blank after the summary", true,
       [](const std::string& f) { call({f + ".summary", "insert", "end", " "}); }, true},
      {"another category picked", true,
       [](const std::string& f) { pick_menu(f + ".cat.menu", "Birthday"); }, true},
      {"another calendar chosen", false,
       [](const std::string& f) { pick_menu(f + ".calendar", "work.ics"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The vector is shared because an answer that was scheduled but not needed may still hold it
    // after the step has returned.
    auto seen = std::make_shared<std::vector<SeenBox>>();
    auto step = [&, seen](const std::string& d) {
      c.change(d + ".form");
      // The answer is scheduled before Cancel is pressed, since press() does not return while a
      // question is open.
      testsupport::answer_message_boxes(d, {"yes"}, seen);
      press(d, "Cancel");
      if (!c.asks) {  // closed without a question: the scheduled answer is not needed
        EXPECT_FALSE(tk::Interp::current().exists(d));
      }
    };
    if (c.on_edit)
      edit(standup, step);
    else
      create(step);
    EXPECT_EQ(seen->size(), c.asks ? 1u : 0u);
    EXPECT_TRUE(testsupport::all_toplevels().empty());
    // Even after "yes" the edits are dropped: the record keeps its texts, both calendars stay
    // unmarked and the day still has its two events.
    EXPECT_EQ(standup->summary, "Standup");
    EXPECT_EQ(standup->category, "work");
    EXPECT_FALSE(dirty("work.ics") || dirty("home.ics"));
    EXPECT_EQ(mobrin::EventsTable.at(Edate(3, 12, 2025)).size(), 2u);
  }
}

TEST_F(EventForm, NoKeepsTheDialogOpenWithItsEdits) {
  auto seen = std::make_shared<std::vector<SeenBox>>();
  create([seen](const std::string& d) {
    set_text(d + ".form.summary", "half typed");
    testsupport::answer_message_boxes(d, {"no"}, seen);
    press(d, "Cancel");
    // After "no", press() returns with the dialog still open, so the same step goes on to store
    // the typed text with Create.
    ASSERT_TRUE(tk::Interp::current().exists(d));
    EXPECT_EQ(call({d + ".form.summary", "get"}), "half typed");
    press(d, "Create");
  });
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].title, "Verify Mobrin edits cancel");
  // The day already holds the two events from SetUp, so the new one is looked for at the end of
  // the map.
  EXPECT_EQ(std::prev(mobrin::EventsTable.at(Edate(3, 12, 2025)).end())->second->summary,
            "half typed");
}

TEST_F(EventForm, AnEventCreatedWithoutTypingAndOpenedAgain) {
  // The lambda runs at once, so `lines` holds what the dialog printed. March 13 has no loaded
  // events, which makes the new one the only entry.
  const V lines = [&] {
    V out;
    when_dialog(CREATE, [](const std::string& d) { press(d, "Create"); });
    out = stdout_lines([] { AddEventDialog dialog(".", Edate(3, 13, 2025)); });
    return out;
  }();
  EXPECT_EQ(lines, V{"Adding: Enter..."});
  const auto& day = mobrin::EventsTable.at(Edate(3, 13, 2025));
  ASSERT_EQ(day.size(), 1u);
  const EventDataPtr r = day.begin()->second;
  EXPECT_EQ(r->summary, "Enter...");
  // An empty text field is stored as a single newline. When the form is opened again that newline
  // is not shown, so the field is empty and counts as unchanged.
  EXPECT_EQ(r->description, "\n");
  EXPECT_EQ(r->category, "");
  EXPECT_EQ(r->calendar, "home.ics");
  EXPECT_TRUE(dirty("home.ics"));
  const std::string written = written_event("home.ics", r->uid);
  EXPECT_NE(written.find("SUMMARY:Enter...\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("DTSTART;VALUE=DATE:20250313\r\n"), std::string::npos) << written;

  // Opened again, the description is empty and Cancel asks nothing.
  when_dialog(EDIT, [](const std::string& d) {
    EXPECT_EQ(text_of(d + ".form.desc.text"), "");
    press(d, "Cancel");
  });
  stdout_lines([&] { EditEventDialog dialog(".", Edate(3, 13, 2025), r->calendar, r); });
  EXPECT_TRUE(testsupport::all_toplevels().empty());
}

TEST_F(EventForm, UpdateStoresOneNewlineAndMarksTheCalendarEvenWithoutChanges) {
  const std::string before = written_event("work.ics", "w-1");
  edit(standup, [](const std::string& d) { press(d, "Update"); });
  // The three loaded newlines shrink to one in the shared record, although nothing was typed.
  EXPECT_EQ(standup->description, "Daily\n");
  EXPECT_EQ(standup->summary, "Standup");
  EXPECT_TRUE(dirty("work.ics"));
  const std::string after = written_event("work.ics", "w-1");
  // In the file the description's newline is a backslash and an n, followed by the real CR LF that
  // ends the line. The old DTSTAMP must be gone, so an update without changes still renews it.
  EXPECT_NE(after.find("DESCRIPTION:Daily\\n\r\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("DTSTAMP:20240101T090000"), std::string::npos) << after;
  // A description stored as one newline opens empty and asks nothing on Cancel.
  edit(review, [](const std::string& d) {
    EXPECT_EQ(text_of(d + ".form.desc.text"), "");
    press(d, "Cancel");
  });
  EXPECT_TRUE(testsupport::all_toplevels().empty());
}

TEST_F(EventForm, CopyThenDeleteInOneDialogLeavesTheEventPastable) {
  auto w = window_on("3/1/2025");
  edit(standup, [](const std::string& d) {
    press(d, "Copy");
    EXPECT_TRUE(tk::Interp::current().exists(d));  // Copy leaves the dialog open
    press(d, "Delete");
  });
  // The copy is the same record, not a duplicate: after Delete has taken it out of the tables,
  // this pointer still holds it, and the paste below can read it.
  EXPECT_EQ(mobrin::CopiedEvent, standup);
  EXPECT_EQ(entry_of(w, standup), "");
  EXPECT_EQ(texts(w, 12), V{"Review"});
  EXPECT_EQ(stored(Edate(3, 12, 2025), "w-1"), nullptr);
  when_dialog(PASTE, [](const std::string& d) {
    EXPECT_EQ(call({d + ".form.summary", "get"}), "Standup");
    EXPECT_EQ(cget(d + ".form.calendar", "-text"), "work.ics");
    press(d, "Create");
  });
  stdout_lines([&] {
    AddEventDialog dialog(".", Edate(3, 14, 2025), "Paste", mobrin::CopiedEvent,
                          mobrin::CopiedEvent->calendar);
  });
  const EventDataPtr pasted = mobrin::EventsTable.at(Edate(3, 14, 2025)).begin()->second;
  // A paste makes a new event with its own uid; the description has passed through the form and so
  // ends in one newline instead of three.
  EXPECT_NE(pasted->uid, "w-1");
  EXPECT_EQ(pasted->summary, "Standup");
  EXPECT_EQ(pasted->description, "Daily\n");
  EXPECT_EQ(texts(w, 14), V{"Standup"});
}

TEST_F(EventForm, SanitisedTextIsShownAndUntouchedFieldsKeepTheirText) {
  // With this flag off, a character beyond U+FFFF is shown as one U+FFFD, so the cake in the
  // summary below becomes a single replacement character.
  mobrin::TkSupportsNonBMPs = false;
  const std::string party = "Party \xF0\x9F\x8E\x89";        // U+1F389
  const std::string shown_party = "Party \xEF\xBF\xBD";      // U+FFFD
  auto settings = testsupport::dialog_settings();
  // Only category_colors is exchanged, leaving one category whose name needs replacing; the other
  // dialog settings stay as they are.
  for (auto& [key, value] : settings)
    if (key == "category_colors") value = Value(Value::Mapping{{party, Value("gold")}});
  testsupport::use_settings({}, settings);
  auto copied = std::make_shared<mobrin::EventData>(*standup);
  copied->summary = "Cake \xF0\x9F\x8E\x82";
  copied->category = "Gift \xF0\x9F\x8E\x81";
  when_dialog(PASTE, [&](const std::string& d) {
    EXPECT_EQ(call({d + ".form.summary", "get"}), "Cake \xEF\xBF\xBD");
    EXPECT_EQ(call({d + ".form.cat.entry", "get"}), "Gift \xEF\xBF\xBD");
    EXPECT_EQ(menu_labels(d + ".form.cat.menu"), V{shown_party});
    press(d, "Create");
  });
  stdout_lines([&] { AddEventDialog dialog(".", Edate(3, 20, 2025), "Paste", copied, "work.ics"); });
  const EventDataPtr first = mobrin::EventsTable.at(Edate(3, 20, 2025)).begin()->second;
  // Fields left as shown keep the copied texts: the display's replacement
  // characters never reach the file.
  EXPECT_EQ(first->summary, "Cake \xF0\x9F\x8E\x82");
  EXPECT_EQ(first->category, "Gift \xF0\x9F\x8E\x81");

  when_dialog(PASTE, [&](const std::string& d) {
    pick_menu(d + ".form.cat.menu", shown_party);
    EXPECT_EQ(call({d + ".form.cat.entry", "get"}), shown_party);
    press(d, "Create");
  });
  stdout_lines([&] { AddEventDialog dialog(".", Edate(3, 21, 2025), "Paste", copied, "work.ics"); });
  // The entry held the shown name, yet the event gets the original one, so a picked label has to
  // be mapped back to the category it stands for.
  EXPECT_EQ(mobrin::EventsTable.at(Edate(3, 21, 2025)).begin()->second->category, party);
}

TEST_F(EventForm, RefusedOrMissingSettingsStillOpenACompleteDialog) {
  // The overrides cover several ways a setting can fail: a colour and a height that Tk refuses,
  // empty values for width and background, and no categories. The checks in the step show the
  // fallbacks: black, 5 lines and 80 columns.
  testsupport::use_settings({{"eventdialogfg", Value("no-such-colour")},
                             {"eventdialogtextheight", Value("tall")},
                             {"eventdialogtextwidth", Value()},
                             {"eventdialogbg", Value()},
                             {"category_colors", Value(Value::Mapping{})}},
                            testsupport::dialog_settings());
  V lines;
  when_dialog(CREATE, [](const std::string& d) {
    const std::string form = d + ".form";
    EXPECT_EQ(testsupport::rgb(cget(form + ".summary", "-foreground")), testsupport::rgb("black"));
    EXPECT_EQ(testsupport::rgb(cget(form + ".summary", "-insertbackground")),
              testsupport::rgb("black"));
    EXPECT_EQ(cget(form + ".desc.text", "-height"), "5");
    EXPECT_EQ(cget(form + ".desc.text", "-width"), "80");
    // No category names: one empty choice, which empties the entry.
    EXPECT_EQ(menu_labels(form + ".cat.menu"), V{""});
    set_text(form + ".cat.entry", "typed");
    pick_menu(form + ".cat.menu", "");
    EXPECT_EQ(call({form + ".cat.entry", "get"}), "");
    press(d, "Cancel");
  });
  lines = stdout_lines([] { AddEventDialog dialog(".", Edate(3, 12, 2025)); });
  auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
  // The colour is applied to several widgets and a refusal is reported more than once, so at least
  // four messages are expected; the height concerns one widget and is reported once.
  EXPECT_GE(count("Error in fg color setting: 'no-such-colour' - default used"), 4);
  EXPECT_EQ(count("Error in text height setting: 'tall' - default used"), 1);
  EXPECT_TRUE(testsupport::all_toplevels().empty());
}

}  // namespace
