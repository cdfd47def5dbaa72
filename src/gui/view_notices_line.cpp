/*
 * Tells the user about the kept view notices through a button line and a list window. refresh()
 * compares the notices' generation with the one it last saw, and on a change rewrites the button's
 * text and packs or unpacks it. The button opens the list through open_view_notices_window(),
 * which builds the window when it is missing and refills it on each call. Whether a widget is
 * packed or exists is asked of Tk, not remembered here.
 */
#include "gui/view_notices_line.h"

#include <algorithm>

#include "base/names.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"

namespace mobrin {

// Each notice counts as an event, while calendars count once: two notices from A.ics and one from
// B.ics give "3 events in 2 calendars could not be shown completely".
std::string notices_summary(const std::vector<ViewNotice>& notices) {
  if (notices.empty()) return "";
  std::vector<std::string> calendars;
  for (const ViewNotice& n : notices)
    if (std::find(calendars.begin(), calendars.end(), n.calendar) == calendars.end()) calendars.push_back(n.calendar);
  const std::string count = std::to_string(notices.size()) + (notices.size() == 1 ? " event in " : " events in ");
  const std::string where =
      calendars.size() == 1 ? calendars.front() : std::to_string(calendars.size()) + " calendars";
  return count + where + " could not be shown completely";
}

// Only creates the button; it stays unseen until refresh() packs it. The root window's path is
// already ".", so joining it like other parents would begin the name with two dots.
ViewNoticesLine::ViewNoticesLine(const std::string& parent, const std::string& before)
    : parent_(parent), before_(before), button_(parent == "." ? ".viewnotices_line" : parent + ".viewnotices_line") {
  tk::Interp& in = tk::Interp::current();
  // A light warning strip of its own: on the window's own (often dark)
  // background a warning colour did not read.
  in.call({"button", button_, "-relief", "flat", "-anchor", "w", "-foreground", "#5a3a00", "-background",
           "#fff3cd", "-activeforeground", "#5a3a00", "-activebackground", "#ffe8a1", "-command",
           commands_.add([](tk::Call&) { open_view_notices_window(); })});
  tryfontconfig(button_, Configs.get(setting::controlsfont));
}

void ViewNoticesLine::refresh() {
  const std::uint64_t now = view_notices_generation();
  // seen_ starts at the largest 64-bit value, so the first call gets past this test even at
  // generation 0.
  if (now == seen_) return;
  seen_ = now;
  tk::Interp& in = tk::Interp::current();
  const std::string text = notices_summary(view_notices());
  if (text.empty()) {
    // Forgetting unpacks the button but keeps the widget, so a later refresh can pack it again.
    in.call({"pack", "forget", button_});
    return;
  }
  in.call({button_, "configure", "-text", text + " (click for the list)"});
  // An empty manager means the button is not packed yet. Tk needs before_ to be packed already, or
  // it refuses the option.
  if (in.call({"winfo", "manager", button_}).empty()) in.call({"pack", button_, "-side", "bottom", "-fill", "x", "-before", before_});
  // An open list shows the new state too.
  if (in.call({"winfo", "exists", VIEW_NOTICES_WINDOW}) == "1") open_view_notices_window();
}

void open_view_notices_window() {
  tk::Interp& in = tk::Interp::current();
  const std::string win = VIEW_NOTICES_WINDOW;
  const std::string list = win + ".list", bar = win + ".scroll";
  if (in.call({"winfo", "exists", win}) != "1") {
    in.call({"toplevel", win});
    in.call({"wm", "title", win, std::string(PROGRAM) + ": Not Shown Completely"});
    try_set_window_icon(win);
    in.call({"label", win + ".head", "-anchor", "w", "-justify", "left", "-text",
             "These events are shown only in part or not at all. Their calendars keep them as they are."});
    in.call({"pack", win + ".head", "-side", "top", "-fill", "x", "-padx", 6, "-pady", 4});
    const std::string close = win + ".close";
    in.call({"button", close, "-text", "Close", "-default", "active", "-command", tk::list_obj({"destroy", win})});
    in.call({"pack", close, "-side", "bottom", "-pady", 4});
    // A fixed height, whatever the number of lines: the list scrolls.
    in.call({"scrollbar", bar, "-orient", "vertical", "-command", tk::list_obj({list, "yview"})});
    // Lines name rules as written, often wider than the window.
    const std::string across = win + ".across";
    in.call({"scrollbar", across, "-orient", "horizontal", "-command", tk::list_obj({list, "xview"})});
    in.call({"listbox", list, "-height", 15, "-width", 100, "-yscrollcommand", tk::list_obj({bar, "set"}),
             "-xscrollcommand", tk::list_obj({across, "set"})});
    // Tk hands out space in packing order, so the list comes last: a window made smaller squeezes
    // the list before the scrollbars and the Close button.
    in.call({"pack", across, "-side", "bottom", "-fill", "x"});
    in.call({"pack", bar, "-side", "right", "-fill", "y"});
    in.call({"pack", list, "-side", "left", "-fill", "both", "-expand", "yes"});
    for (const char* key : {"<Return>", "<Escape>"}) in.call({"bind", win, key, tk::list_obj({"destroy", win})});
  }
  // Emptied first, because a window that was already open still holds the lines of the former
  // call.
  in.call({list, "delete", 0, "end"});
  for (const ViewNotice& n : view_notices()) in.call({list, "insert", "end", fixTkBMP(n.calendar + ": " + n.what)});
  in.call({"raise", win});
  in.try_call({"focus", win});
}

}  // namespace mobrin
