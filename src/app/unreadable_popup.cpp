#include "app/unreadable_popup.h"

#include <algorithm>

#include "base/names.h"
#include "gui/scrolled_list.h"
#include "gui/styling.h"
#include "gui/tk/command.h"
#include "gui/tk/variable.h"

namespace mobrin {
namespace {

// The failure's message without the path it starts with, which the list
// shows already: "line 9: event "x" has no DTSTART".
std::string reason_of(const UnreadableCalendar& f) {
  std::string m = f.error.message;
  if (m.starts_with(f.path + ", ")) return m.substr(f.path.size() + 2);
  if (m.starts_with(f.path + ": ")) return m.substr(f.path.size() + 2);
  if (m.ends_with(": " + f.path)) return m.substr(0, m.size() - f.path.size() - 2);
  return m;
}

// One line of the list: a listbox shows a line break as an escape.
std::string list_line(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return fixTkBMP(text);
}

// Lines of the list seen at once: the popup is as tall for 300 files as
// for 5, well within any screen.
constexpr int LIST_LINES = 12;

}  // namespace

UnreadableText unreadable_calendars_text(const std::vector<UnreadableCalendar>& files) {
  UnreadableText text;
  text.before = files.size() == 1 ? "This calendar file could not be read:"
                                  : "These calendar files could not be read:";
  for (const auto& f : files) {
    text.lines.push_back(list_line(f.path));
    text.lines.push_back("    " + list_line(reason_of(f)));
  }
  text.after = "They are left as they are: not shown, not saved, not backed up. Fix or remove them, "
               "then start " + std::string(PROGRAM) + " again to see them.";
  return text;
}

bool ask_open_without_unreadable(tk::Interp& interp, const std::vector<UnreadableCalendar>& files) {
  const std::string w = UNREADABLE_POPUP_PATH;
  if (interp.exists(w)) interp.try_call({"destroy", w});
  const UnreadableText text = unreadable_calendars_text(files);
  tk::CommandScope commands(interp);
  tk::Variable answer(interp);

  // Laid out as Tk's own dialogs are: the icon and words above, the buttons
  // below; the window built withdrawn and shown once placed.
  interp.call({"toplevel", w, "-class", "Dialog"});
  interp.call({"wm", "withdraw", w});
  interp.call({"wm", "title", w, std::string(PROGRAM) + ": Unreadable Calendars"});
  interp.call({"wm", "iconname", w, "Dialog"});
  interp.call({"wm", "protocol", w, "WM_DELETE_WINDOW", commands.add([&answer](tk::Call&) { answer.set("-1"); })});
  const std::string bot = w + ".bot", top = w + ".top";
  interp.call({"frame", bot, "-relief", "raised", "-bd", 1});
  interp.call({"pack", bot, "-side", "bottom", "-fill", "both"});
  interp.call({"frame", top, "-relief", "raised", "-bd", 1});
  interp.call({"pack", top, "-side", "top", "-fill", "both", "-expand", 1});

  interp.call({"label", w + ".bitmap", "-bitmap", "warning"});
  interp.call({"pack", w + ".bitmap", "-in", top, "-side", "left", "-anchor", "n", "-padx", "3m", "-pady", "3m"});
  const std::string words = w + ".words";
  interp.call({"frame", words});
  interp.call({"pack", words, "-in", top, "-side", "left", "-fill", "both", "-expand", 1, "-padx", "3m", "-pady", "3m"});
  interp.call({"label", w + ".msg", "-text", text.before, "-justify", "left", "-anchor", "w"});
  interp.call({"pack", w + ".msg", "-in", words, "-side", "top", "-fill", "x"});
  // The list's frame packs after the words below it, so that they keep
  // their place when the window is made smaller.
  interp.call({"message", w + ".after", "-text", text.after, "-width", "4i", "-justify", "left", "-anchor", "w"});
  interp.call({"pack", w + ".after", "-in", words, "-side", "bottom", "-fill", "x", "-pady", "2m"});
  const std::vector<ListAction> none(text.lines.size(), [](const ListClick&) {});
  ScrolledList list(text.lines, none, none, words, "top");
  interp.call({list.listbox, "configure", "-height", LIST_LINES, "-width", 70});

  const std::string open = w + ".button0", quit = w + ".button1";
  interp.call({"button", open, "-text", "Open without them", "-default", "active", "-command",
               commands.add([&answer](tk::Call&) { answer.set("0"); })});
  interp.call({"button", quit, "-text", "Quit", "-command", commands.add([&answer](tk::Call&) { answer.set("1"); })});
  for (const std::string& b : {open, quit})
    interp.call({"pack", b, "-in", bot, "-side", "left", "-expand", 1, "-padx", "3m", "-pady", "2m"});
  // Return takes the button that has the focus, else the default.
  interp.call({"bind", w, "<Return>", commands.add_binding(
                                          [&interp, open](tk::Call& c) {
                                            const std::string target =
                                                interp.call({"winfo", "class", c.arg(0)}) == "Button" ? c.arg(0) : open;
                                            interp.call({target, "invoke"});
                                          },
                                          {"%W"})});

  // Gone otherwise (its application ended), it quits.
  interp.call({"bind", w, "<Destroy>", commands.add_binding(
                                           [&answer, w](tk::Call& c) {
                                             if (c.arg(0) == w && answer.get().empty()) answer.set("-1");
                                           },
                                           {"%W"})});

  // Centred on the screen and kept on it; shown, then modal with the focus
  // on the default, as Tk's own dialogs are.
  interp.call({"::tk::PlaceWindow", w});
  interp.try_call({"tkwait", "visibility", w});  // may already be answered, or gone
  if (answer.get().empty()) interp.call({"::tk::SetFocusGrab", w, open});
  if (answer.get().empty()) interp.call({"vwait", answer.name()});
  if (interp.exists(w)) interp.try_call({"bind", w, "<Destroy>", ""});
  interp.try_call({"::tk::RestoreFocusGrab", w, open});  // destroys the window
  return answer.get() == "0";
}

}  // namespace mobrin
