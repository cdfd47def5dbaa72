#pragma once
// Callbacks from Tk into C++. Each callback is a Tcl command created with
// Tcl_CreateObjCommand under a generated name; a bind script or -command
// holds only that name and, where Tk must fill them in, % fields such as
// %W %X %Y. No exception crosses back into Tcl: the boundary reports it
// (stderr and an error popup) and the program goes on.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/tk/interp.h"

namespace tk {

// What a callback receives: the words after the command name (the % fields
// as Tk substituted them), and what it may hand back.
struct Call {
  std::vector<std::string> args;
  std::string result;   // becomes the command's result
  bool stop = false;    // return TCL_BREAK: stop further bindings
  const std::string& arg(std::size_t i) const;
  int arg_int(std::size_t i) const;  // throws std::invalid_argument
};

using Callback = std::function<void(Call&)>;

// Owns commands and deletes them when it is destroyed, so a window that is
// gone leaves no command behind. When a guard is given, the callback runs
// only while the guarded object is alive, and keeps it alive while it runs.
class CommandScope {
 public:
  explicit CommandScope(Interp& interp) : interp_(&interp) {}
  CommandScope() : interp_(&Interp::current()) {}
  ~CommandScope();
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

  // Returns the generated command name.
  std::string add(Callback fn, std::weak_ptr<const void> guard = {});
  // A bind script: the command name followed by % fields, e.g. {"%W"}.
  std::string add_binding(Callback fn, const std::vector<std::string>& fields,
                          std::weak_ptr<const void> guard = {});
  void remove(const std::string& name);
  Interp& interp() const { return *interp_; }

 private:
  Interp* interp_;
  std::vector<std::string> names_;
};

// Runs `fn` once when Tk is next idle. The command deletes itself.
void after_idle(Callback fn, std::weak_ptr<const void> guard = {});
// Runs `fn` once after `ms` milliseconds. The command deletes itself.
void after_ms(int ms, Callback fn, std::weak_ptr<const void> guard = {});

// Keeps `owner` alive until the toplevel `path` is destroyed: ownership of a
// window object ends with its toplevel's <Destroy>.
void keep_until_destroyed(const std::string& path, std::shared_ptr<void> owner);
// Number of objects held by keep_until_destroyed (for leak tests).
std::size_t kept_window_count();

// How a failure caught at the callback boundary is reported. The default
// writes it to stderr and shows an error popup; tests may replace it, and put
// back the reporter returned.
using ErrorReporter = std::function<void(const std::string& what)>;
ErrorReporter set_callback_error_reporter(ErrorReporter r);
void report_callback_error(const std::string& what);

}  // namespace tk
