#pragma once
// The C++ layer over the Tcl/Tk C API. Every call passes its words as
// separate Tcl objects: no script text is ever built by pasting strings, so
// calendar or settings text can never run as Tcl code.
#include <tcl.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

// A Tcl command failed; what() is the interpreter's result.
class TclError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Owning reference to a Tcl_Obj.
class Obj {
 public:
  Obj() = default;
  explicit Obj(Tcl_Obj* p) : p_(p) { if (p_) Tcl_IncrRefCount(p_); }
  Obj(const Obj& o) : Obj(o.p_) {}
  Obj(Obj&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Obj& operator=(Obj o) noexcept { std::swap(p_, o.p_); return *this; }
  ~Obj() { if (p_) Tcl_DecrRefCount(p_); }
  Tcl_Obj* get() const { return p_; }
  std::string str() const;  // as UTF-8

 private:
  Tcl_Obj* p_ = nullptr;
};

// UTF-8 <-> Tcl's internal form, through Tcl's own encoding conversion so
// NUL and characters above U+FFFF survive a round trip.
Tcl_Obj* new_string_obj(std::string_view utf8);
std::string to_utf8(Tcl_Obj* obj);

// One word of a command.
class Word {
 public:
  Word(std::string_view s) : obj_(new_string_obj(s)) {}
  Word(const std::string& s) : Word(std::string_view(s)) {}
  Word(const char* s) : Word(std::string_view(s)) {}
  Word(int n) : obj_(Tcl_NewIntObj(n)) {}
  Word(long n) : obj_(Tcl_NewWideIntObj(n)) {}
  Word(double d) : obj_(Tcl_NewDoubleObj(d)) {}
  Word(const Obj& o) : obj_(o) {}
  Tcl_Obj* get() const { return obj_.get(); }

 private:
  Obj obj_;
};

using Words = std::vector<Word>;

// A Tcl list of separate words, for option values that Tk runs or splits
// (-command, -yscrollcommand, bindtags): each word stays one element.
Obj list_obj(const Words& words);

class Interp {
 public:
  // Creates the interpreter with Tk loaded and its main window ".", named
  // "mobrin" of class "Mobrin". Tk's `send` is removed at once so no other
  // X client can run Tcl here.
  // Throws TclError when Tk cannot start (no display).
  explicit Interp(const char* argv0 = nullptr);
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  // The one interpreter of the process (the last one created).
  static Interp& current();
  static bool exists();

  Tcl_Interp* raw() const { return interp_; }

  // Runs one command; throws TclError with the interpreter's message.
  std::string call(std::initializer_list<Word> words);
  std::string call(const Words& words);
  Obj call_obj(const Words& words);
  // Runs one command; false (and the message in *error) when it fails.
  bool try_call(std::initializer_list<Word> words, std::string* error = nullptr);
  bool try_call(const Words& words, std::string* error = nullptr);

  bool exists(const std::string& path);  // winfo exists
  // A new unique child path of `parent` ("." or ".w3").
  std::string new_path(const std::string& parent, std::string_view stem = "w");

  // Processes events until `quit()` is called or no main window is left.
  void main_loop();
  void quit() { quit_ = true; }
  // update / update idletasks
  void update();
  void update_idletasks();

 private:
  int eval(const Words& words);
  Tcl_Interp* interp_ = nullptr;
  bool quit_ = false;
  unsigned long next_path_ = 0;
};

}  // namespace tk
