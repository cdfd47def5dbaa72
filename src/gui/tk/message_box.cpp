#include "gui/tk/message_box.h"

namespace tk {

std::string message_box(Interp& interp, const MessageBoxSpec& spec) {
  Words w{"tk_messageBox", "-type", spec.type, "-icon", spec.icon, "-title", spec.title,
          "-message", spec.message};
  if (!spec.parent.empty()) {
    w.emplace_back("-parent");
    w.emplace_back(spec.parent);
  }
  return interp.call(w);
}

void force_focus(Interp& interp, const std::string& path) {
  if (interp.exists(path)) interp.try_call({"focus", "-force", path});
}

}  // namespace tk
