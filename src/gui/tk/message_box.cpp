#include "gui/tk/message_box.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "base/utf8.h"

namespace tk {
namespace {

// The number from a Tcl call, or 0 when it fails.
long number_from(Interp& interp, const Words& words) {
  try {
    return std::stol(interp.call(words));
  } catch (...) {
    return 0;
  }
}

}  // namespace

std::string fit_message(std::string_view message, std::size_t chars_per_line,
                        std::size_t max_lines) {
  chars_per_line = std::max<std::size_t>(chars_per_line, 1);
  max_lines = std::max<std::size_t>(max_lines, 1);
  std::string out;
  std::size_t lines = 0;
  for (std::size_t start = 0; start <= message.size();) {
    std::size_t end = message.find('\n', start);
    if (end == std::string_view::npos) end = message.size();
    const std::string_view line = message.substr(start, end - start);
    const std::size_t chars = mobrin::utf8_length(line);
    const std::size_t wrapped = std::max<std::size_t>(1, (chars + chars_per_line - 1) / chars_per_line);
    if (lines + wrapped > max_lines) {
      // What still fits of this line, then "...": the rest would push the
      // buttons off the screen.
      const std::size_t room = (max_lines - lines) * chars_per_line;
      const std::size_t keep = room > 3 ? room - 3 : 0;
      // shortened() adds "..." when it cuts; an empty line it leaves alone.
      out += mobrin::shortened(line, keep);
      if (chars <= keep) out += "...";
      return out;
    }
    out.append(line);
    lines += wrapped;
    if (end == message.size()) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

std::string message_box(Interp& interp, const MessageBoxSpec& spec) {
  // Tk wraps the message at 3 inches in TkCaptionFont. Estimated with the
  // widest letter, so the cut errs on the short side; the room kept apart
  // holds the title bar, the icon's padding and the buttons.
  std::string message = spec.message;
  const long screen = number_from(interp, {"winfo", "screenheight", "."});
  const long line = number_from(interp, {"font", "metrics", "TkCaptionFont", "-linespace"});
  const long wrap = number_from(interp, {"winfo", "pixels", ".", "3i"});
  const long glyph = number_from(interp, {"font", "measure", "TkCaptionFont", "M"});
  if (screen > 0 && line > 0 && wrap > 0 && glyph > 0) {
    const long room = std::max(screen - 200, line);
    message = fit_message(message, static_cast<std::size_t>(wrap / glyph),
                          static_cast<std::size_t>(room / line));
  }
  Words w{"tk_messageBox", "-type", spec.type, "-icon", spec.icon, "-title", spec.title,
          "-message", message};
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
