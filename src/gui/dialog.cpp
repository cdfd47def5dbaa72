#include "gui/dialog.h"

#include "base/platform.h"
#include "gui/keyboard_setting.h"
#include "gui/tk/interp.h"

namespace mobrin {

Dialog::Dialog(bool modal_)
    : modal(modal_), alive_(std::make_shared<int>(0)),
      commands_(std::make_unique<tk::CommandScope>()) {}

Dialog::~Dialog() {
  alive_.reset();  // no callback of ours runs from here on
  if (!tk::Interp::exists()) {
    // The interpreter is gone (end of the process): nothing is left in it.
    (void)commands_.release();
    return;
  }
  destroy();
}

bool Dialog::is_open() const {
  return !dialogwin.empty() && tk::Interp::exists() && tk::Interp::current().exists(dialogwin);
}

void Dialog::destroy() {
  if (is_open()) tk::Interp::current().try_call({"destroy", dialogwin});
}

void Dialog::make_toplevel(const std::string& parent, std::string_view stem) {
  tk::Interp& in = tk::Interp::current();
  dialogwin = in.new_path(parent, stem);
  in.call({"toplevel", dialogwin});
}

void Dialog::run() {
  if (!modal) return;
  tk::Interp& in = tk::Interp::current();
  if (!is_open()) return;
  in.try_call({"focus", dialogwin});
  try_grab_set();
  if (is_open()) in.call({"tkwait", "window", dialogwin});
}

void Dialog::try_grab_set() {
  tk::Interp& in = tk::Interp::current();
  if (RunningOnLinux || RunningOnMacOS) {
    // A window already viewable sends no further Visibility event to wait for.
    if (is_open() && in.call({"winfo", "viewable", dialogwin}) != "1") {
      // Fails only when the window is destroyed before it is shown.
      if (!in.try_call({"tkwait", "visibility", dialogwin})) return;
    }
    if (!is_open()) return;
    if (!root.empty() && in.exists(root)) in.try_call({"wm", "transient", dialogwin, root});
  }
  if (is_open()) in.try_call({"grab", "set", dialogwin});
}

void Dialog::keep_open(const std::shared_ptr<Dialog>& dialog) {
  dialog->self_ = dialog;
  if (dialog->is_open()) tk::keep_until_destroyed(dialog->dialogwin, dialog);
}

tk::Callback Dialog::hold_while_running(tk::Callback fn) {
  return [this, fn = std::move(fn)](tk::Call& c) {
    // Destroying a kept dialog's window from inside its own callback drops
    // the last owner; this reference keeps the object until fn returns.
    const std::shared_ptr<Dialog> hold = self_.lock();
    fn(c);
  };
}

void Dialog::bind_dialog_keys(const std::string& default_button, std::function<void()> cancel) {
  if (!keyboard_enabled() || !is_open()) return;
  tk::Interp& in = tk::Interp::current();
  if (!default_button.empty()) in.try_call({default_button, "configure", "-default", "active"});
  const std::string press = add_binding(
      [this, default_button](tk::Call& c) {
        tk::Interp& tin = tk::Interp::current();
        const std::string& widget = c.arg(0);
        if (!tin.exists(widget)) return;
        const std::string cls = tin.call({"winfo", "class", widget});
        if (cls == "Text") return;  // a new line, inserted by the text field
        c.stop = true;
        const std::string target = cls == "Button" ? widget : default_button;
        if (target.empty() || !tin.exists(target)) return;
        if (tin.call({target, "cget", "-state"}) == "disabled") return;
        tin.call({target, "invoke"});
      },
      {"%W"});
  in.call({"bind", dialogwin, "<Return>", press});
  in.call({"bind", dialogwin, "<KP_Enter>", press});
  if (cancel)
    in.call({"bind", dialogwin, "<Escape>", add_command(tk::Callback([cancel = std::move(cancel)](tk::Call& c) {
               c.stop = true;
               cancel();
             }))});
}

std::string Dialog::add_command(std::function<void()> fn) {
  return add_command(tk::Callback([fn = std::move(fn)](tk::Call&) { fn(); }));
}

std::string Dialog::add_command(tk::Callback fn) {
  return commands_->add(hold_while_running(std::move(fn)), alive_);
}

std::string Dialog::add_binding(tk::Callback fn, const std::vector<std::string>& fields) {
  return commands_->add_binding(hold_while_running(std::move(fn)), fields, alive_);
}

}  // namespace mobrin
