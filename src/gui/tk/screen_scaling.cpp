#include "gui/tk/screen_scaling.h"

#include <tk.h>

#include <charconv>
#include <string>

namespace tk {

std::optional<double> parse_dpi(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  double dpi = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), dpi);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!(dpi >= 24 && dpi <= 1200)) return std::nullopt;
  return dpi;
}

double apply_screen_scaling(Interp& in) {
#if !defined(_WIN32) && !defined(__APPLE__)
  // Xlib reads the resources (the RESOURCE_MANAGER property of the root
  // window) when the display is opened; this asks them as Xft itself does.
  if (Tk_Window main = Tk_MainWindow(in.raw()))
    if (const char* value = XGetDefault(Tk_Display(main), "Xft", "dpi"))
      if (const std::optional<double> dpi = parse_dpi(value))
        in.call({"tk", "scaling", *dpi / 72.0});
#endif
  return std::stod(in.call({"tk", "scaling"})) * 72.0;
}

}  // namespace tk
