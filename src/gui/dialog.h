#pragma once
// Base of every dialog window: its own toplevel (`dialogwin`), the window it
// belongs to (`root`) and the modal run.
//
// Ownership: a modal dialog is owned by the code that constructs it, on the
// stack or in a unique_ptr; its constructor ends with run(), which returns
// only once `dialogwin` is gone. A non-modal dialog is made with
// std::make_shared and handed to keep_open(): it then lives until its
// toplevel is destroyed. Either way a callback made with add_command() never
// reaches a dead object, and the destructor destroys a toplevel that is
// still there (a constructor that failed half-way leaves no window behind).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/tk/command.h"

namespace mobrin {

class Dialog {
 public:
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  bool modal = true;       // whether run() waits for the dialog to close
  std::string dialogwin;   // the dialog's toplevel; empty until made
  std::string root;        // the window the dialog belongs to (transient master)

  // The last step of a subclass constructor, once every widget exists. A
  // modal dialog takes the focus and a local grab and waits, running the
  // event loop, until `dialogwin` has been destroyed; waits of dialogs
  // opened from inside it nest. A non-modal dialog returns at once.
  void run();
  // On Linux and macOS waits until `dialogwin` is visible (a grab on a window
  // not yet viewable fails) and makes it transient for `root`; then sets a
  // local grab on every platform. A window gone meanwhile is left alone.
  void try_grab_set();

  // True while `dialogwin` exists.
  bool is_open() const;
  // Destroys `dialogwin` (which ends a modal run); nothing when it is gone.
  void destroy();

  // Keeps a non-modal dialog alive until its toplevel is destroyed.
  static void keep_open(const std::shared_ptr<Dialog>& dialog);

 protected:
  explicit Dialog(bool modal = true);

  // Creates `dialogwin` as a new toplevel child of `parent` ("." for the
  // application's main window).
  void make_toplevel(const std::string& parent, std::string_view stem = "dialog");

  // A Tcl command running `fn` while this dialog is alive; a dialog kept by
  // keep_open() also stays alive until `fn` returns, even when `fn`
  // destroys the window. Returns the command name.
  std::string add_command(std::function<void()> fn);
  std::string add_command(tk::Callback fn);
  // With the keyboard setting: Return (and the keypad's Enter) presses the
  // button that has the focus, else `default_button` (drawn as the
  // default), and Escape runs `cancel`. Return in a multi-line text field
  // stays a new line; a widget that binds Return itself and stops there
  // keeps it. Either may be empty.
  void bind_dialog_keys(const std::string& default_button, std::function<void()> cancel);
  // A bind script: the command followed by % fields such as "%X".
  std::string add_binding(tk::Callback fn, const std::vector<std::string>& fields);

 private:
  tk::Callback hold_while_running(tk::Callback fn);

  std::shared_ptr<int> alive_;      // its weak pointers guard the callbacks
  std::weak_ptr<Dialog> self_;      // set by keep_open()
  std::unique_ptr<tk::CommandScope> commands_;
};

}  // namespace mobrin
