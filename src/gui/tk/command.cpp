/*
 * Turns C++ callbacks into Tcl commands that scripts, bindings and timers can call by name.
 * create() registers a handler under a fresh name, and dispatch() converts Tcl's words into a
 * Call, runs the callback and hands back its result, sending exceptions to the reporter. A command
 * lives until its CommandScope ends, until its one scheduled run, or until its window is
 * destroyed. The name counter, the reporter and the map of kept owners are shared without locks,
 * so all of this belongs on the interpreter's thread.
 */
#include "gui/tk/command.h"

#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "base/names.h"
#include "base/trace.h"
#include "gui/tk/message_box.h"

namespace tk {
namespace {

struct Handler {
  Callback fn;
  std::weak_ptr<const void> guard;
  // Tells "no guard was given" from "the guarded owner is gone", since lock() returns null for
  // both.
  bool guarded = false;
};

// Only counts up, so a name left in an old script does not reach a newer handler.
unsigned long g_next_command = 0;

void report_default(const std::string& what) {
  mobrin::console_err("Error in a window action: " + what);
  // An exception leaving here would pass through dispatch() into Tcl's C code, so whatever the
  // message box throws is caught.
  try {
    if (Interp::exists())
      message_box(Interp::current(), {.icon = "error",
                                      .title = std::string(mobrin::PROGRAM) + ": Error",
                                      .message = "An action failed:\n\n" + what,
                                      .parent = ""});
  } catch (...) {
    // The console report above stands; nothing more can be done.
  }
}

ErrorReporter& reporter() {
  static ErrorReporter r = report_default;
  return r;
}

int dispatch(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  // Copies keep the callback and its owner alive even if the command is
  // deleted (its window destroyed) while it runs.
  auto handler = *static_cast<std::shared_ptr<Handler>*>(data);
  std::shared_ptr<const void> alive;
  if (handler->guarded) {
    alive = handler->guard.lock();
    // The owner is gone, so the callback is skipped and Tcl sees an ordinary success.
    if (!alive) return TCL_OK;
  }
  Call call;
  call.args.reserve(objc > 1 ? objc - 1 : 0);
  // Word 0 is the command's own name, so arg(0) is the first word after it.
  for (int i = 1; i < objc; ++i) call.args.push_back(to_utf8(objv[i]));
  try {
    handler->fn(call);
  } catch (const std::exception& e) {
    report_callback_error(e.what());
    // Tcl is told of success because the failure has been reported already; an error code would
    // make Tk report it again.
    return TCL_OK;
  } catch (...) {
    report_callback_error("unknown failure");
    return TCL_OK;
  }
  Tcl_SetObjResult(interp, new_string_obj(call.result));
  // In a binding, TCL_BREAK keeps the event from the widget's remaining binding tags, such as its
  // class.
  return call.stop ? TCL_BREAK : TCL_OK;
}

void delete_handler(ClientData data) { delete static_cast<std::shared_ptr<Handler>*>(data); }

std::string create(Interp& interp, Callback fn, std::weak_ptr<const void> guard) {
  auto h = std::make_shared<Handler>();
  h->fn = std::move(fn);
  h->guarded = !guard.expired();  // an empty guard means "always run"
  h->guard = std::move(guard);
  std::string name = "::mobrin_cb" + std::to_string(++g_next_command);
  // Tcl owns this heap-allocated pointer and frees it through delete_handler() when the command or
  // the interpreter goes.
  Tcl_CreateObjCommand(interp.raw(), name.c_str(), dispatch, new std::shared_ptr<Handler>(h),
                       delete_handler);
  return name;
}

std::unordered_map<std::string, std::shared_ptr<void>>& kept() {
  static std::unordered_map<std::string, std::shared_ptr<void>> k;
  return k;
}

}  // namespace

const std::string& Call::arg(std::size_t i) const {
  if (i >= args.size()) throw std::invalid_argument("callback argument missing");
  return args[i];
}

int Call::arg_int(std::size_t i) const { return std::stoi(arg(i)); }

CommandScope::~CommandScope() {
  for (const auto& n : names_) Tcl_DeleteCommand(interp_->raw(), n.c_str());
}

std::string CommandScope::add(Callback fn, std::weak_ptr<const void> guard) {
  names_.push_back(create(*interp_, std::move(fn), std::move(guard)));
  return names_.back();
}

// Fields {"%x", "%y"} give "::mobrin_cb7 %x %y", and the callback finds them as arg(0) and arg(1).
// Tk quotes what it substitutes, so a value with blanks stays one word.
std::string CommandScope::add_binding(Callback fn, const std::vector<std::string>& fields,
                                      std::weak_ptr<const void> guard) {
  std::string script = add(std::move(fn), std::move(guard));
  for (const auto& f : fields) script += " " + f;
  return script;
}

void CommandScope::remove(const std::string& name) {
  for (auto it = names_.begin(); it != names_.end(); ++it)
    if (*it == name) {
      Tcl_DeleteCommand(interp_->raw(), name.c_str());
      names_.erase(it);
      // erase() has invalidated the iterator, so the loop must not go on. An unknown name is
      // ignored.
      return;
    }
}

namespace {
void schedule_once(Interp& interp, std::vector<Word> prefix, Callback fn,
                   std::weak_ptr<const void> guard) {
  // The callback needs its command's name before create() has returned it, so both share a string
  // that is filled in afterwards.
  auto name = std::make_shared<std::string>();
  *name = create(
      interp,
      [fn = std::move(fn), name, raw = interp.raw()](Call& c) {
        // Deleted before the callback runs, so that one that throws leaves no command behind. The
        // copy in dispatch() keeps this closure alive meanwhile.
        Tcl_DeleteCommand(raw, name->c_str());
        fn(c);
      },
      std::move(guard));
  prefix.emplace_back(*name);
  interp.call(prefix);
}
}  // namespace

void after_idle(Callback fn, std::weak_ptr<const void> guard) {
  schedule_once(Interp::current(), {"after", "idle"}, std::move(fn), std::move(guard));
}

void after_ms(int ms, Callback fn, std::weak_ptr<const void> guard) {
  schedule_once(Interp::current(), {"after", ms}, std::move(fn), std::move(guard));
}

void keep_until_destroyed(const std::string& path, std::shared_ptr<void> owner) {
  Interp& interp = Interp::current();
  kept()[path] = std::move(owner);
  auto name = std::make_shared<std::string>();
  *name = create(
      interp,
      [path, name, raw = interp.raw()](Call& c) {
        if (c.arg(0) != path) return;  // a child of the toplevel went away
        Tcl_DeleteCommand(raw, name->c_str());
        // This may destroy the owner. `path` is still valid, as it belongs to the closure that
        // dispatch() holds.
        kept().erase(path);
      },
      {});
  // The "+" adds to the window's existing bindings instead of replacing them, and %W passes the
  // path of the window being destroyed.
  interp.call({"bind", path, "<Destroy>", "+" + *name + " %W"});
}

std::size_t kept_window_count() { return kept().size(); }

// Returns the previous reporter so that a caller can put it back. The new one must be callable, as
// it is called without a test.
ErrorReporter set_callback_error_reporter(ErrorReporter r) { return std::exchange(reporter(), std::move(r)); }

void report_callback_error(const std::string& what) { reporter()(what); }

}  // namespace tk
