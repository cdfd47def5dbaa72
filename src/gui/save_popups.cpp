/*
 * Shows the store's errors and warnings as message boxes with a single OK button.
 */
#include "gui/save_popups.h"

#include "gui/month_window.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"

namespace mobrin {
// Looked up again for each message, because month windows come and go; "." is Tk's root window.
std::string popup_parent() {
  return OpenMonthWindows.empty() ? "." : OpenMonthWindows.front()->root;
}

namespace {

void show(const char* icon, const std::string& title, const std::string& message) {
  tk::message_box(tk::Interp::current(), {.type = "ok",
                                          .icon = icon,
                                          .title = title,
                                          .message = message,
                                          .parent = popup_parent()});
}

}  // namespace

void SavePopups::error(const std::string& title, const std::string& message) {
  show("error", title, message);
}

void SavePopups::warning(const std::string& title, const std::string& message) {
  show("warning", title, message);
}

void install_save_popups() {
  // Static because the store is handed a pointer to it; a second call installs the same object
  // again.
  static SavePopups popups;
  set_save_reporter(&popups);
}

}  // namespace mobrin
