#pragma once
// A small modal dialog that asks for one name: a prompt, an entry, OK and
// Cancel. OK checks the name first; a refused one is explained in an error
// box over the dialog, which stays open with the text as typed.
#include <functional>
#include <optional>
#include <string>

#include "gui/dialog.h"

namespace mobrin {

struct NameQuestionSpec {
  std::string parent;   // the window it belongs to
  std::string title;    // the whole window title
  std::string prompt;
  std::string initial;  // the entry's text at first, selected
  // The reason a name is refused, or "" to accept it.
  std::function<std::string(const std::string& name)> problem;
};

// Shows the dialog and waits; the accepted name, or nullopt on Cancel,
// Escape or the window's close.
std::optional<std::string> ask_name(const NameQuestionSpec& spec);

}  // namespace mobrin
