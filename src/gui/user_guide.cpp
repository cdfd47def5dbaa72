/*
 * Shows help in one of three ways: a web page, the installed guide opened by the desktop, or the
 * guide's text in a window of its own. open_help() chooses by the local help setting and by what
 * is found in the guide folder, and falls back to the text window when the desktop reports
 * failure. The folder is shared state, to be set before help is opened.
 */
#include "gui/user_guide.h"

#include <fstream>
#include <sstream>

#include "base/names.h"
#include "base/trace.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/desktop_open.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "gui/web_browser.h"

namespace fs = std::filesystem;

namespace mobrin {
namespace {

// A local static is built on first use, so the setter and getter do not depend on the order in
// which globals are initialised. Until it is set, the path is empty.
fs::path& folder_slot() {
  static fs::path folder;
  return folder;
}

// The guide's text for our own window: the Markdown, which reads as plain
// text; a message naming the folder when the guide is not installed.
std::string guide_text() {
  const fs::path md = user_guide_folder() / "USER_GUIDE.md";
  std::ifstream in(md, std::ios::binary);
  // The explanation is returned as ordinary text, so the window shows it in place of the guide.
  if (!in) return "The user guide is not installed: " + md.string() + " cannot be read.";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void set_user_guide_folder(fs::path folder) { folder_slot() = std::move(folder); }
const fs::path& user_guide_folder() { return folder_slot(); }

fs::path installed_user_guide(const fs::path& folder) {
  std::error_code ec;
  // HTML is tried before Markdown. With the error code passed in, an unreadable folder counts as
  // no file instead of throwing; an empty path tells the caller that neither was found.
  for (const char* name : {"USER_GUIDE.html", "USER_GUIDE.md"})
    if (fs::is_regular_file(folder / name, ec)) return folder / name;
  return {};
}

bool local_help_enabled() { return Configs.has(setting::localhelp) && Configs.get(setting::localhelp).truthy(); }

void open_help() {
  if (!local_help_enabled()) {
    open_web_browser(HELPFILE());
    return;
  }
  const fs::path guide = installed_user_guide(user_guide_folder());
  if (guide.empty()) {
    show_user_guide_text();
    return;
  }
  trace("Opening the user guide:", guide.string());
  // The outcome arrives through the callback, so the fallback window is opened from there and not
  // after this call.
  open_with_desktop(guide.string(), [](bool opened) {
    if (opened) return;
    trace("The desktop could not open the user guide; showing its text");
    show_user_guide_text();
  });
}

void show_user_guide_text() {
  tk::Interp& in = tk::Interp::current();
  const std::string win = USER_GUIDE_WINDOW;
  // The window has a fixed path, so a second request brings the open one forward instead of
  // creating it again, which Tk would refuse.
  if (in.exists(win)) {
    in.try_call({"wm", "deiconify", win});
    in.call({"raise", win});
    in.try_call({"focus", win + ".text"});
    return;
  }
  const std::string text = win + ".text", bar = win + ".scroll", close = win + ".close";
  in.call({"toplevel", win});
  in.call({"wm", "title", win, std::string(PROGRAM) + ": User Guide"});
  try_set_window_icon(win);
  // The command is a list of two words, which Tk runs as it stands when the button is pressed.
  in.call({"button", close, "-text", "Close", "-default", "active", "-command", tk::list_obj({"destroy", win})});
  // Packed before the scrollbar and text, so the button keeps its strip at the bottom when the
  // window is made smaller.
  in.call({"pack", close, "-side", "bottom", "-pady", 4});
  in.call({"scrollbar", bar, "-orient", "vertical", "-command", tk::list_obj({text, "yview"})});
  // Each side names the other: the scrollbar moves the text through yview, and the text reports
  // its position through set.
  in.call({"text", text, "-wrap", "word", "-width", 90, "-height", 35, "-yscrollcommand", tk::list_obj({bar, "set"})});
  in.call({"pack", bar, "-side", "right", "-fill", "y"});
  in.call({"pack", text, "-side", "left", "-fill", "both", "-expand", "yes"});
  // The text must go in before the widget is disabled, since a disabled text widget ignores
  // insert.
  in.call({text, "insert", "end", fixTkBMP(guide_text())});
  // Read-only, yet it takes the focus so that the keys scroll it.
  in.call({text, "configure", "-state", "disabled", "-takefocus", 1});
  // A click gives the focus explicitly, as a disabled text may not take it by itself.
  in.call({"bind", text, "<1>", tk::list_obj({"focus", text})});
  in.call({"bind", win, "<Escape>", tk::list_obj({"destroy", win})});
  in.try_call({"focus", text});
}

}  // namespace mobrin
