#pragma once
// Tk's message boxes (tk_messageBox), modal until answered.
#include <string>

#include "gui/tk/interp.h"

namespace tk {

struct MessageBoxSpec {
  std::string type = "ok";   // ok, okcancel, yesno, ...
  std::string icon = "info"; // error, warning, info, question
  std::string title;
  std::string message;
  std::string parent;        // "" leaves Tk's default (".")
};

// Returns the pressed button's name ("ok", "cancel", "yes", "no").
std::string message_box(Interp& interp, const MessageBoxSpec& spec);

// Forces the keyboard focus back to `path` (focus -force), if it exists.
void force_focus(Interp& interp, const std::string& path);

}  // namespace tk
