#pragma once
// Test helpers for code that needs the real Tk (under Xvfb).
#include <memory>
#include <string>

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

}  // namespace testsupport
