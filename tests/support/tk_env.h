#pragma once
// Test helpers for code that needs the real Tk (under Xvfb).
#include <memory>
#include <string>
#include <utility>

#include "gui/tk/command.h"
#include "gui/tk/interp.h"

namespace testsupport {

// The process's Tk interpreter, created on first use (each test case runs in
// its own process under ctest).
tk::Interp& tk_interp();

// Schedules, before the call that opens a message box, the press of one of
// its buttons ("ok", "cancel", "yes", "no"). `parent` is the box's parent
// ("." for the main window). The press is retried until the box exists.
// Returns the text of the box, once answered, through *seen_message when given.
void answer_message_box(const std::string& parent, const std::string& button,
                        std::shared_ptr<std::string> seen_message = nullptr);

// Processes pending events (update).
void pump();

// Replaces how failures at the callback boundary are reported for its own
// lifetime, then puts back the reporter that was there: a test that changes
// it leaves the next test the same process state it found.
class CallbackErrorReporterScope {
 public:
  explicit CallbackErrorReporterScope(tk::ErrorReporter r)
      : previous_(tk::set_callback_error_reporter(std::move(r))) {}
  ~CallbackErrorReporterScope() { tk::set_callback_error_reporter(std::move(previous_)); }
  CallbackErrorReporterScope(const CallbackErrorReporterScope&) = delete;
  CallbackErrorReporterScope& operator=(const CallbackErrorReporterScope&) = delete;

 private:
  tk::ErrorReporter previous_;
};

}  // namespace testsupport
