/*
 * Gives each test a private calendar folder, a loaded store and a real Tk month window, then reads
 * the result back by asking Tk itself. SetUp makes the folder and points icspath at it. A test
 * that needs events then calls write_calendar and load before it searches, since load reads only
 * what the folder holds at that moment. The free functions work on widget paths through the
 * current interpreter.
 */
#include "find_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "config/attribute_proxy.h"
#include "store/load.h"
#include "store/store_startup.h"
#include "support/tk_env.h"

namespace findtest {

namespace fs = std::filesystem;
using mobrin::Value;

void FindTest::SetUp() {
  GuiTest::SetUp();
  // mkdtemp overwrites the X's in place, so the template must be a writable array, not a string
  // literal.
  char tmpl[] = "/tmp/mobrin-find-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  folder = tmpl;
  testsupport::use_settings({
      {"icspath", Value(folder.string())},
      {"retainLiteralBackslashes", Value(false)},
      {"eventdialogbg", Value("lightyellow")},
      {"eventdialogfg", Value("navy")},
      {"eventdialoginpbg", Value("white")},
      {"eventdialogfont", Value(Value::Sequence{Value("DejaVu Sans"), Value(10), Value("normal")})},
  });
}

void FindTest::TearDown() {
  GuiTest::TearDown();
  // With an error_code, a failed removal does not throw out of TearDown.
  std::error_code ec;
  fs::remove_all(folder, ec);
}

void FindTest::write_calendar(const std::string& name, const std::vector<Ev>& events) {
  std::ostringstream text;
  text << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Find//EN\r\n";
  int n = 0;
  for (const Ev& e : events) {
    // The counter keeps UIDs apart within a file and the name across files: a.ics-1, a.ics-2,
    // b.ics-1. Texts go in unescaped, so callers must pass them in iCalendar form.
    text << "BEGIN:VEVENT\r\nUID:" << name << "-" << ++n << "\r\nDTSTAMP:20240101T090000\r\n"
         << "DTSTART;VALUE=DATE:" << e.date << "\r\nSUMMARY:" << e.summary << "\r\n";
    if (!e.description.empty()) text << "DESCRIPTION:" << e.description << "\r\n";
    if (!e.category.empty()) text << "CATEGORIES:" << e.category << "\r\n";
    text << "END:VEVENT\r\n";
  }
  text << "END:VCALENDAR\r\n";
  // Binary mode keeps the CRLF line ends as written. The temporary stream closes at the end of
  // this statement, so the file is complete before load reads it.
  std::ofstream(folder / name, std::ios::binary) << text.str();
}

void FindTest::load() {
  testsupport::stdout_lines([] {
    mobrin::store_startup();
    mobrin::parse_ics_files();
  });
}

mobrin::MonthWindowPtr FindTest::main_window() {
  mobrin::MonthWindowPtr w;
  // Shown at once, as at start-up: its mapping moves the focus to it.
  testsupport::stdout_lines([&] {
    w = mobrin::MonthWindow::create(".");
    tk::Interp::current().call({"update"});
  });
  return w;
}

std::vector<std::string> windows_titled(const std::string& parent, const std::string& title) {
  tk::Interp& in = tk::Interp::current();
  std::vector<std::string> out;
  std::istringstream children(in.call({"winfo", "children", parent}));
  for (std::string w; children >> w;)
    if (in.call({"winfo", "class", w}) == "Toplevel" && in.call({"wm", "title", w}) == title)
      out.push_back(w);
  return out;
}

std::vector<std::string> listbox_lines(const std::string& listbox) {
  tk::Interp& in = tk::Interp::current();
  tk::Obj list = in.call_obj({listbox, "get", 0, "end"});
  int n = 0;
  Tcl_Obj** items = nullptr;
  // Taking list elements, not splitting at blanks, keeps each line's own blanks. The items belong
  // to `list`, which must outlive the loop.
  Tcl_ListObjGetElements(nullptr, list.get(), &n, &items);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(tk::to_utf8(items[i]));
  return out;
}

std::size_t callback_commands() {
  tk::Obj list = tk::Interp::current().call_obj({"info", "commands", "::mobrin_cb*"});
  int n = 0;
  Tcl_ListObjLength(nullptr, list.get(), &n);
  return static_cast<std::size_t>(n);
}

void click_line(const std::string& listbox, int index, bool twice) {
  tk::Interp& in = tk::Interp::current();
  in.call({"update"});
  in.call({listbox, "see", index});
  in.call({"update"});
  tk::Obj box = in.call_obj({listbox, "bbox", index});
  int n = 0;
  Tcl_Obj** items = nullptr;
  // bbox gives x, y, width and height, or nothing for a line off screen, hence the scroll and
  // updates before it. A box of 3 20 90 16 is clicked at 5, 28.
  Tcl_ListObjGetElements(nullptr, box.get(), &n, &items);
  ASSERT_EQ(n, 4) << "line " << index << " is not visible";
  int x = 0, y = 0, h = 0;
  Tcl_GetIntFromObj(nullptr, items[0], &x);
  Tcl_GetIntFromObj(nullptr, items[1], &y);
  Tcl_GetIntFromObj(nullptr, items[3], &h);
  for (int i = 0; i < (twice ? 2 : 1); ++i) {
    in.call({"event", "generate", listbox, "<ButtonPress-1>", "-x", x + 2, "-y", y + h / 2});
    in.call({"event", "generate", listbox, "<ButtonRelease-1>", "-x", x + 2, "-y", y + h / 2});
  }
  in.call({"update"});
}

}  // namespace findtest
