/*
 * Turns the window settings into Tk window-manager commands for one toplevel. Sizes written as
 * text go through scaled_size() with the factor from size_factor(), fractions of the screen
 * through whole_pixels(), and try_wm() hands the result to Tk. The settings are handled one after
 * another, size, minimum size, then position, and a value refused for one does not keep the next
 * from being applied.
 */
#include "gui/window_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "base/trace.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "gui/tk/value_obj.h"

namespace mobrin {
namespace {

// Runs a window-manager command with a value from the settings. A value Tk
// refuses is reported like a rejected style setting; the window still opens.
void try_wm(const tk::Words& words, std::string_view kind, const Value& value) {
  tk::Interp& in = tk::Interp::current();
  std::string error;
  if (in.try_call(words, &error)) return;
  configerrormsg(kind, value, error);
}

// A number from a setting truncated to a whole number of pixels, or nullopt
// when it does not fit.
std::optional<int> whole_pixels(double x) {
  // NaN compares false with both limits below and would reach the cast, which is undefined for it.
  if (!std::isfinite(x)) return std::nullopt;
  const double t = std::trunc(x);
  if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(t);
}

// The leading whole number of `text` from `pos`, moving `pos` past it.
std::optional<long> leading_number(const std::string& text, std::size_t& pos) {
  // At most nine digits are taken, so the value stays below a billion and std::stol cannot
  // overflow even a 32-bit long.
  const std::size_t start = pos;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9) ++pos;
  if (pos == start) return std::nullopt;
  return std::stol(text.substr(start, pos - start));
}

}  // namespace

double size_factor(double tk_scaling) {
  const double factor = tk_scaling / (96.0 / 72.0);
  // Returns exactly 1.0 for a near or unusable factor, which scaled_size() relies on when it
  // compares with ==. A scaling of 2.0 gives 1.5; one of 1.36 gives 1.02 and so counts as 1.
  if (!std::isfinite(factor) || factor <= 0 || std::abs(factor - 1.0) < 0.05) return 1.0;
  return factor;
}

// With factor 1.5 on a 1920x1080 screen, "400x300+10+20" becomes "600x450+10+20", and "1600x900"
// is held to "1920x1080".
std::optional<std::string> scaled_size(const std::string& size, double factor, int screen_w, int screen_h) {
  std::size_t pos = 0;
  const auto w = leading_number(size, pos);
  if (!w || pos >= size.size() || size[pos] != 'x') return std::nullopt;
  ++pos;
  const auto h = leading_number(size, pos);
  if (!h) return std::nullopt;
  // Tested after the parsing, so a malformed size gives nullopt at any factor. A size returned
  // here is not held to the screen.
  if (factor == 1.0) return size;
  auto scale = [factor](long n, int most) {
    const long scaled = std::lround(static_cast<double>(n) * factor);
    return most > 0 ? std::min<long>(scaled, most) : scaled;
  };
  return std::to_string(scale(*w, screen_w)) + "x" + std::to_string(scale(*h, screen_h)) + size.substr(pos);
}

int apply_window_geometry(const std::string& root) {
  int requested_height = 0;
  tk::Interp& in = tk::Interp::current();
  const double factor = size_factor(std::stod(in.call({"tk", "scaling"})));
  auto in_pixels = [&](const std::string& size) {
    const int screen_w = std::stoi(in.call({"winfo", "screenwidth", root}));
    const int screen_h = std::stoi(in.call({"winfo", "screenheight", root}));
    // Text that scaled_size() cannot read goes to Tk as written, and try_wm() reports it if Tk
    // refuses.
    return scaled_size(size, factor, screen_w, screen_h).value_or(size);
  };
  const Value& size = Configs.get(setting::initwinsize);
  if (size.truthy()) {
    std::optional<std::string> geometry;
    auto screen = [&](const char* what) {
      return std::stod(in.call({"winfo", what, root}));
    };
    auto fractions = [&](double fw, double fh) -> std::optional<std::string> {
      auto w = whole_pixels(screen("screenwidth") * fw);
      auto h = whole_pixels(screen("screenheight") * fh);
      if (!w || !h) return std::nullopt;
      return std::to_string(*w) + "x" + std::to_string(*h);
    };
    bool bad = false;
    // The order decides the meaning: text with an "x" is pixels, a single double up to 1.0 is a
    // share of both screen sides, and a pair gives each side its own. On 1920x1080, 0.5 asks for
    // 960x540 and the pair 0.5, 0.8 for 960x864.
    if (size.is_text() && size.as_text().find('x') != std::string::npos) {
      geometry = in_pixels(size.as_text());
    } else if (size.is_double() && size.as_double() <= 1.0) {
      geometry = fractions(size.as_double(), size.as_double());
      bad = !geometry;
    } else if (size.is_sequence() && size.as_sequence().size() == 2 &&
               size.as_sequence()[0].is_number() && size.as_sequence()[1].is_number()) {
      geometry = fractions(size.as_sequence()[0].as_number(), size.as_sequence()[1].as_number());
      bad = !geometry;
    } else {
      console_out("Bad initwinsize setting " + repr(size) + " - ignored");
    }
    if (geometry) {
      try_wm({"wm", "geometry", root, *geometry}, setting::initwinsize, size);
      const std::size_t x = geometry->find('x');
      // atoi stops at the first character that is no digit, so "600x450+10+20" yields 450, already
      // scaled.
      if (x != std::string::npos) requested_height = std::atoi(geometry->c_str() + x + 1);
    }
    if (bad) configerrormsg(setting::initwinsize, size, "window size out of range");
  }
  const Value& minsize = Configs.get(setting::minwinsize);
  if (minsize.truthy()) {
    if (minsize.is_text() && minsize.as_text().find('x') != std::string::npos) {
      const std::string t = in_pixels(minsize.as_text());
      // The "x" is sure to be found: the setting was just tested for it and scaling keeps it. Tk
      // wants width and height as separate words.
      const std::size_t x = t.find('x');
      try_wm({"wm", "minsize", root, t.substr(0, x), t.substr(x + 1)}, setting::minwinsize,
             minsize);
    } else {
      configerrormsg(setting::minwinsize, minsize, "expected a size WxH such as 400x300");
    }
  }
  // Comes after the size because both use the same Tk command; a plain "+x+y" moves the window and
  // leaves its size alone.
  const Value& position = Configs.get(setting::initwinposition);
  if (position.truthy())
    try_wm({"wm", "geometry", root, tk::value_word(position)}, setting::initwinposition, position);
  return requested_height;
}

}  // namespace mobrin
