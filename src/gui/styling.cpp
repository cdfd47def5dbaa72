/*
 * Offers colours and fonts to Tk with a default to fall back on, sets up buttons and window icons,
 * and replaces characters that the Tk in use cannot show. The colour and font helpers end in
 * try_words(), which runs one Tk command, repeats it with the default in the value's place if Tk
 * refuses, and reports the refusal. Separately, probe_tk_version() asks a Tcl interpreter of its
 * own for the version and stores the verdict in TkSupportsNonBMPs, which fixTkBMP() reads at each
 * call. The probe therefore has to run before text is prepared for display, or a capable Tk gets
 * replaced characters too.
 */
#include "gui/styling.h"

#include <tcl.h>
#include <tk.h>

#include <charconv>
#include <memory>

#include "base/platform.h"
#include "base/trace.h"
#include "base/utf8.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/tk/interp.h"
#include "gui/tk/value_obj.h"

namespace mobrin {

// False until the probe has run, so that text prepared too early is replaced rather than handed to
// a Tk that may not show it.
bool TkSupportsNonBMPs = false;

// Built on the first call and shared by later ones, so callers may hold the reference.
const Value& FONT_DEFAULT() {
  static const Value font(Value::Sequence{Value("arial"), Value(9), Value("normal")});
  return font;
}

namespace {

// Tk's message with the chain of calls that led to it, read before any
// later command replaces it.
std::string failure_report(tk::Interp& in, const std::string& message) {
  std::string info;
  // With one argument `set` reads the variable. If that fails or gives nothing, the plain message
  // is reported instead.
  if (in.try_call({"set", "::errorInfo"})) info = tk::to_utf8(Tcl_GetObjResult(in.raw()));
  return info.empty() ? message : info;
}

// `value_at` is the index of the value in `words`, which the retry overwrites: 3 in "widget
// configure option value", 4 in "listbox itemconfigure index option value". False means that Tk
// refused the value, whether or not the fallback was then accepted.
bool try_words(const tk::Words& words, std::size_t value_at, const Value& value,
               const Value& fallback, const char* kind) {
  if (value.is_empty()) return true;
  tk::Interp& in = tk::Interp::current();
  std::string error;
  if (in.try_call(words, &error)) return true;
  const std::string report = failure_report(in, error);
  tk::Words retry = words;
  retry[value_at] = tk::value_word(fallback);
  // A second failure is ignored, as when the widget itself does not exist; the report about the
  // user's value is written all the same.
  in.try_call(retry);
  configerrormsg(kind, value, report);
  return false;
}

}  // namespace

bool try_option(const std::string& widget, const char* option, const Value& value,
                const Value& fallback, const char* kind) {
  if (value.is_empty()) return true;
  return try_words({widget, "configure", option, tk::value_word(value)}, 3, value, fallback, kind);
}

void tryfontconfig(const std::string& widget, const Value& font) {
  try_option(widget, "-font", font, FONT_DEFAULT(), "font");
}

bool trybgconfig(const std::string& widget, const Value& bg) {
  return try_option(widget, "-background", bg, Value(BG_DEFAULT), "bg color");
}

bool tryfgconfig(const std::string& widget, const Value& fg) {
  return try_option(widget, "-foreground", fg, Value(FG_DEFAULT), "fg color");
}

void trybgitemconfig(const std::string& listbox, int index, const Value& bg) {
  // Returns before a Tcl word is made of the empty value, so the item keeps the colour it has.
  if (bg.is_empty()) return;
  try_words({listbox, "itemconfigure", index, "-background", tk::value_word(bg)}, 4, bg,
            Value(BG_DEFAULT), "bg color");
}

void tryfgitemconfig(const std::string& listbox, int index, const Value& fg) {
  if (fg.is_empty()) return;
  try_words({listbox, "itemconfigure", index, "-foreground", tk::value_word(fg)}, 4, fg,
            Value(FG_DEFAULT), "fg color");
}

void configerrormsg(std::string_view kind, const Value& value, std::string_view failure_report) {
  const std::string dashes(40, '-');
  console_out("Error in " + std::string(kind) + " setting: " + repr(value) + " - default used");
  console_out("Details of the error:");
  console_out(" " + dashes);
  console_err(failure_report);
  console_out(dashes);
}

// The platform is not tested: the setting alone decides, and a value that is not an integer
// changes nothing. On a button with text Tk counts -width in characters, while -padx 4 is in
// pixels.
void killbtnpaddingmacos(const std::string& button, int hackwidth) {
  const Value& factor = Configs.get(setting::buttonNarrowingFactor);
  if (!factor.is_int()) return;
  if (factor.as_int() == 1)
    tk::Interp::current().call({button, "configure", "-width", hackwidth});
  else if (factor.as_int() == 2)
    tk::Interp::current().call({button, "configure", "-padx", 4});
}

void killbtnbordermacos(const std::string& button, const Value& replacecolor) {
  if (!RunningOnMacOS) return;
  try_option(button, "-highlightbackground", replacecolor, Value(BG_DEFAULT), "bg color");
}

void try_set_window_icon(const std::string& window, const std::string& iconname) {
  if (!tk::Interp::exists()) return;
  tk::Interp& in = tk::Interp::current();
  if (RunningOnWindows) {
    in.try_call({"wm", "iconbitmap", window, "icons/" + iconname + ".ico"});
    return;
  }
  if (!RunningOnLinux) return;
  // One photo image per icon file, shared by every window that shows it.
  // The 256-pixel image comes first so that desktops which draw large
  // icons (task switchers, docks) take it; either file may be missing.
  tk::Words command{"wm", "iconphoto", window, "-default"};
  for (const auto& [suffix, file] : {std::pair<const char*, std::string>{"_large", iconname + "-256.png"},
                                     {"", iconname + ".gif"}}) {
    // For "mobrin" the two images are mobrin_icon_mobrin_large and mobrin_icon_mobrin.
    const std::string image = "mobrin_icon_" + iconname + suffix;
    // `image type` fails for a name that does not exist, which makes it the test for an image
    // loaded earlier; only then is the file read.
    if (in.try_call({"image", "type", image}) ||
        in.try_call({"image", "create", "photo", image, "-file", "icons/" + file}))
      command.emplace_back(image);
  }
  // The command starts with four words, so a fifth means that at least one image was found.
  // Without one, `wm iconphoto` would be an error.
  if (command.size() > 4) in.try_call(command);
}

std::optional<TkVersion> parse_tk_version(std::string_view text) {
  TkVersion v{};
  std::size_t part = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view piece =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Tested before from_chars writes to v[part], which has no fourth element.
    if (part == 3 || piece.empty()) return std::nullopt;
    // from_chars would accept a leading minus sign, so digits are checked first.
    for (char c : piece)
      if (c < '0' || c > '9') return std::nullopt;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v[part]);
    // A number too large for int sets `ec`, so it is refused and not cut short.
    if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    ++part;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (part != 3) return std::nullopt;
  return v;
}

std::optional<TkVersion> version_setting(const Value& v) {
  if (!v.is_sequence() || v.as_sequence().size() != 3) return std::nullopt;
  TkVersion out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const Value& n = v.as_sequence()[i];
    // The upper bound also makes the cast to int below lossless.
    if (!n.is_int() || n.as_int() < 0 || n.as_int() > 1'000'000) return std::nullopt;
    out[i] = static_cast<int>(n.as_int());
  }
  return out;
}

std::optional<std::string> tcl_patchlevel() {
  // The smart pointer deletes the interpreter on every return path, after the result has been
  // copied into the returned string.
  std::unique_ptr<Tcl_Interp, void (*)(Tcl_Interp*)> interp(Tcl_CreateInterp(), Tcl_DeleteInterp);
  if (!interp) return std::nullopt;
  tk::Obj words[2] = {tk::Obj(Tcl_NewStringObj("info", -1)),
                      tk::Obj(Tcl_NewStringObj("patchlevel", -1))};
  // These pointers are only borrowed: `words` owns the objects and must outlive the evaluation.
  Tcl_Obj* objv[2] = {words[0].get(), words[1].get()};
  if (Tcl_EvalObjv(interp.get(), 2, objv, TCL_EVAL_GLOBAL) != TCL_OK) return std::nullopt;
  return tk::to_utf8(Tcl_GetObjResult(interp.get()));
}

bool decide_non_bmp_support(const std::optional<std::string>& patchlevel, const Value& minimum) {
  const std::optional<TkVersion> running =
      patchlevel ? parse_tk_version(*patchlevel) : std::nullopt;
  const std::optional<TkVersion> wanted = running ? version_setting(minimum) : std::nullopt;
  if (!running || !wanted) {
    console_out("[no Tk full version number]");
    return false;
  }
  // Arrays compare number by number from the left, so 8.6.13 counts as newer than 8.6.9, which a
  // comparison of texts would get wrong.
  return *running >= *wanted;
}

void probe_tk_version() {
  const std::optional<std::string> patchlevel = tcl_patchlevel();
  // The setting is read only when the version could be read.
  if (!patchlevel || !parse_tk_version(*patchlevel)) {
    // Passing no version leads to the console line and to false.
    TkSupportsNonBMPs = decide_non_bmp_support(std::nullopt, Value());
    return;
  }
  TkSupportsNonBMPs = decide_non_bmp_support(patchlevel, Configs.get(setting::minimumTkForEmojis));
}

std::string fixTkBMP(std::string_view text) {
  // These are constants of the Tk headers used in the build, whereas TkSupportsNonBMPs comes from
  // the Tcl that is running.
  constexpr bool old_tk = TK_MAJOR_VERSION < 8 || (TK_MAJOR_VERSION == 8 && TK_MINOR_VERSION <= 6);
  if (TkSupportsNonBMPs || !old_tk) return std::string(text);
  // Only a 4-byte UTF-8 sequence (lead byte F0..F4) lies above U+FFFF.
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0xF0) ++i;
  if (i == text.size()) return std::string(text);
  // What precedes the first high lead byte is copied in one piece; decoding starts there.
  std::string out(text.substr(0, i));
  // The output never outgrows the input, as U+FFFD takes three bytes where the replaced character
  // took four: "a" with one emoji shrinks from five bytes to four.
  out.reserve(text.size());
  while (i < text.size()) {
    std::uint32_t cp = 0;
    const std::size_t len = utf8_decode(text, i, cp);
    if (len == 0) {  // not UTF-8: keep the byte as it was
      out += text[i++];
    } else if (cp > 0xFFFF) {
      utf8_append(out, 0xFFFD);
      i += len;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace mobrin
