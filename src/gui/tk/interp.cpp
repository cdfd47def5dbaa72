/*
 * Wraps one Tcl interpreter with Tk loaded: strings are converted on the way in and out, and
 * commands run as arrays of ready-made word objects. The call() and try_call() families both go
 * through eval(); the first turns a Tcl error into TclError, the second into false plus an
 * optional message. A successful constructor records the object in g_current, which is where
 * current() and exists() look, so callers need a live Interp before they use current().
 */
#include "gui/tk/interp.h"

#include <tk.h>

namespace tk {
namespace {

Interp* g_current = nullptr;

Tcl_Encoding utf8_encoding() {
  // Looked up once and kept for the life of the process, so repeated conversions share one handle.
  static Tcl_Encoding enc = Tcl_GetEncoding(nullptr, "utf-8");
  return enc;
}

// True when the bytes need no conversion: plain ASCII without NUL.
bool plain_ascii(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == 0 || c >= 0x80) return false;
  }
  return true;
}

}  // namespace

// Returns an object with no reference yet; wrapping it in Obj, as Word does, takes the first one.
// Plain ASCII is the same in both forms and skips the conversion, while a NUL or any byte from
// 0x80 up goes through the encoding.
Tcl_Obj* new_string_obj(std::string_view utf8) {
  if (plain_ascii(utf8.data(), utf8.size()))
    return Tcl_NewStringObj(utf8.data(), static_cast<int>(utf8.size()));
  Tcl_DString ds;
  Tcl_ExternalToUtfDString(utf8_encoding(), utf8.data(), static_cast<int>(utf8.size()), &ds);
  Tcl_Obj* obj = Tcl_NewStringObj(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
  Tcl_DStringFree(&ds);
  return obj;
}

Obj list_obj(const Words& words) {
  std::vector<Tcl_Obj*> objs;
  objs.reserve(words.size());
  for (const auto& w : words) objs.push_back(w.get());
  // The array holds borrowed pointers; the new list takes its own reference to each element, so
  // `words` may go away afterwards.
  return Obj(Tcl_NewListObj(static_cast<int>(objs.size()), objs.data()));
}

std::string to_utf8(Tcl_Obj* obj) {
  int len = 0;
  const char* p = Tcl_GetStringFromObj(obj, &len);
  if (plain_ascii(p, static_cast<std::size_t>(len))) return std::string(p, len);
  Tcl_DString ds;
  Tcl_UtfToExternalDString(utf8_encoding(), p, len, &ds);
  std::string out(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
  Tcl_DStringFree(&ds);
  return out;
}

std::string Obj::str() const { return p_ ? to_utf8(p_) : std::string(); }

Interp::Interp(const char* argv0) {
  static bool found = false;
  if (!found) {
    Tcl_FindExecutable(argv0);
    found = true;
  }
  interp_ = Tcl_CreateInterp();
  // Tk takes the main window's name and class from `argv`: the class names
  // the program to the window manager (WM_CLASS), so desktops group and
  // label its windows and match them to the menu entry.
  Tcl_SetVar2(interp_, "argv", nullptr, "-name mobrin -class Mobrin", TCL_GLOBAL_ONLY);
  if (Tcl_Init(interp_) != TCL_OK || Tk_Init(interp_) != TCL_OK) {
    // The message is copied before the interpreter that owns it is deleted.
    std::string msg = Tcl_GetStringResult(interp_);
    Tcl_DeleteInterp(interp_);
    interp_ = nullptr;
    throw TclError(msg);
  }
  // Without `send`, Tk answers no requests from other clients of the display.
  Tcl_DeleteCommand(interp_, "send");
  g_current = this;
}

Interp::~Interp() {
  if (g_current == this) g_current = nullptr;
  if (interp_) {
    // Preserving keeps the interpreter's memory valid through the deletion until the matching
    // release.
    Tcl_Preserve(interp_);
    Tcl_DeleteInterp(interp_);
    Tcl_Release(interp_);
  }
}

Interp& Interp::current() {
  if (!g_current) throw TclError("no Tk interpreter");
  return *g_current;
}

bool Interp::exists() { return g_current != nullptr; }

int Interp::eval(const Words& words) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (const auto& w : words) objv.push_back(w.get());
  return Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
}

Obj Interp::call_obj(const Words& words) {
  if (eval(words) != TCL_OK) throw TclError(to_utf8(Tcl_GetObjResult(interp_)));
  // The extra reference keeps the result usable after a later command replaces it in the
  // interpreter.
  return Obj(Tcl_GetObjResult(interp_));
}

std::string Interp::call(const Words& words) { return call_obj(words).str(); }

std::string Interp::call(std::initializer_list<Word> words) { return call(Words(words)); }

bool Interp::try_call(const Words& words, std::string* error) {
  if (eval(words) == TCL_OK) return true;
  if (error) *error = to_utf8(Tcl_GetObjResult(interp_));
  return false;
}

bool Interp::try_call(std::initializer_list<Word> words, std::string* error) {
  return try_call(Words(words), error);
}

bool Interp::exists(const std::string& path) {
  return call({"winfo", "exists", path}) == "1";
}

// One counter serves every parent: the first call for "." gives ".w1", and a second for ".w1"
// gives ".w1.w2".
std::string Interp::new_path(const std::string& parent, std::string_view stem) {
  std::string p = parent == "." ? "." : parent + ".";
  return p + std::string(stem) + std::to_string(++next_path_);
}

void Interp::main_loop() {
  // Clears an earlier request, so a quit() made before the loop starts does not end it.
  // Tcl_DoOneEvent(0) waits for an event, and quit_ is looked at again once that event has been
  // handled.
  quit_ = false;
  while (!quit_ && Tk_GetNumMainWindows() > 0) Tcl_DoOneEvent(0);
}

void Interp::update() { call({"update"}); }
void Interp::update_idletasks() { call({"update", "idletasks"}); }

}  // namespace tk
