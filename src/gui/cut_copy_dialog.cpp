/*
 * Builds the event actions popup and runs it from the constructor, so creating the object waits
 * until the popup closes. Copy and Cut leave the record in CopiedEvent, where paste_on_day finds
 * it; Cut does so only once the removal has gone through. Open closes the popup first and then
 * passes the record back to the month window.
 */
#include "gui/cut_copy_dialog.h"

#include <algorithm>

#include "base/names.h"
#include "base/utf8.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/click_state.h"
#include "gui/edit_event_dialog.h"
#include "gui/occurrence_edits.h"
#include "gui/keyboard_setting.h"
#include "gui/styling.h"
#include "gui/tk/command.h"
#include "gui/tk/interp.h"
#include "store/edit.h"

namespace mobrin {

CutCopyDialog::CutCopyDialog(MonthWindowPtr monthwindow, int rootx, int rooty, Edate edate,
                             EventDataPtr icsdata)
    : monthwindow_(std::move(monthwindow)), edate_(edate), icsdata_(std::move(icsdata)) {
  root = monthwindow_->root;
  make_widgets(rootx, rooty);
  run();
}

void CutCopyDialog::make_widgets(int rootx, int rooty) {
  tk::Interp& in = tk::Interp::current();
  make_toplevel(".", "actions");  // belongs to the application, not to a month window

  actionbutton = dialogwin + ".action";
  actionmenu = actionbutton + ".menu";
  in.call({"menubutton", actionbutton, "-text", "Action", "-menu", actionmenu});
  in.call({"pack", actionbutton, "-side", "top"});
  in.call({"menu", actionmenu, "-tearoff", 0});
  in.call({actionmenu, "add", "command", "-label", "Copy", "-command", add_command([this] { onCopy(); })});
  in.call({actionmenu, "add", "command", "-label", "Cut", "-command", add_command([this] { onCut(); })});
  in.call({actionmenu, "add", "separator"});
  in.call({actionmenu, "add", "command", "-label", "Open", "-command", add_command([this] { onOpen(); })});
  in.call({actionmenu, "add", "separator"});
  in.call({actionmenu, "add", "command", "-label", "Cancel", "-command",
           add_command([this] { onCancel(); })});
  in.call({actionbutton, "configure", "-background", "white", "-borderwidth", 0, "-relief",
           "raised"});
  tryfgconfig(actionbutton, Value(FG_DEFAULT));

  const std::string text = "For \"" + fixTkBMP(icsdata_->summary) + "\"";
  messagelabel = dialogwin + ".message";
  in.call({"label", messagelabel, "-text", text, "-background", "white"});
  in.call({"pack", messagelabel, "-side", "bottom"});
  trybgconfig(messagelabel, Configs.get(setting::eventdialogbg));
  tryfgconfig(messagelabel, Configs.get(setting::eventdialogfg));
  tryfontconfig(messagelabel, Configs.get(setting::daysfont));
  // The width counts characters, not bytes, and is at least 40: the 11 characters of For "Lunch"
  // give 40, a text of 60 gives 60.
  in.call({messagelabel, "configure", "-width",
           static_cast<long>(std::max<std::size_t>(40, utf8_length(text)))});

  in.call({"wm", "title", dialogwin, window_title("Event Actions")});
  // The point (120, 80) gives "+120+80". The plus signs stay for negative values as well: "+-5"
  // lies 5 pixels beyond the left edge, while "-5" would count from the right edge.
  std::string position(1, '+');
  position += std::to_string(rootx) + "+" + std::to_string(rooty);
  in.call({"wm", "geometry", dialogwin, position});
  trybgconfig(dialogwin, Configs.get(setting::eventdialogbg));
  try_set_window_icon(dialogwin);
  // The keyboard: space opens the menu on the focused Action button,
  // Escape cancels.
  bind_dialog_keys("", [this] { onCancel(); });
  if (keyboard_enabled())
    tk::after_idle([button = actionbutton](tk::Call&) {
      // The popup may be gone by the time Tk is idle, so the callback holds the button's path
      // instead of `this` and looks whether it exists.
      tk::Interp& tin = tk::Interp::current();
      if (tin.exists(button)) tin.try_call({"focus", button});
    });
}

void CutCopyDialog::onCopy() {
  CopiedEvent = icsdata_;
  destroy();
}

void CutCopyDialog::onCut() {
  // A repeating event asks first; Cancel leaves everything, the copied
  // event too, as it was.
  if (!remove_shown(dialogwin, edate_, icsdata_, "Cut")) {
    destroy();
    return;
  }
  CopiedEvent = icsdata_;
  destroy();
}

void CutCopyDialog::onOpen() {
  // The guard must be clear, and this popup and its grab gone, before the
  // month window opens View/Edit; its wait then runs inside this command.
  onCancel();
  // edit_event drops the click if modal_dialog_open is still set. The members can be used after
  // destroy() because the dialog object lives in cut_copy_event until the constructor returns. The
  // empty entry means there is no selection to clear after editing.
  monthwindow_->onLeftClick_Event__Edit(edate_, icsdata_, "");
}

void CutCopyDialog::onCancel() {
  // The ModalDialogScope in cut_copy_event clears the flag again later, which does no harm.
  modal_dialog_open = false;
  destroy();
}

}  // namespace mobrin
