#pragma once
// Tk's message boxes (tk_messageBox), modal until answered.
#include <cstddef>
#include <string>
#include <string_view>

#include "gui/tk/interp.h"

namespace tk {

struct MessageBoxSpec {
  std::string type = "ok";   // ok, okcancel, yesno, ...
  std::string icon = "info"; // error, warning, info, question
  std::string title;
  std::string message;
  std::string parent;        // "" leaves Tk's default (".")
};

// Returns the pressed button's name ("ok", "cancel", "yes", "no"). A message
// too long for the screen is cut (fit_message) so the buttons stay on it.
std::string message_box(Interp& interp, const MessageBoxSpec& spec);

// `message` cut where it would wrap into more than `max_lines` lines, each
// of its lines wrapping every `chars_per_line` characters; the cut is
// marked by "...". A message that fits is returned unchanged.
std::string fit_message(std::string_view message, std::size_t chars_per_line,
                        std::size_t max_lines);

// Forces the keyboard focus back to `path` (focus -force), if it exists.
void force_focus(Interp& interp, const std::string& path);

}  // namespace tk
