#pragma once
// Safe styling: colours and fonts from the user's settings are offered to Tk
// as values; one that Tk rejects is replaced by a built-in default and
// reported on the console, and the window goes on being built. Also the
// button adjustments, the window icon and display sanitising of text above
// U+FFFF. All widget operations use the current Tk interpreter.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"

namespace mobrin {

inline constexpr const char* BG_DEFAULT = "white";
inline constexpr const char* FG_DEFAULT = "black";
// The font triple (arial, 9, normal).
const Value& FONT_DEFAULT();

// Set once at start-up by probe_tk_version(): the Tk in use shows
// characters above U+FFFF.
extern bool TkSupportsNonBMPs;

// Each sets one option; an empty Value does nothing, anything else (empty
// text included) is offered to Tk. On rejection the default is applied and
// configerrormsg() writes the report. The colour helpers return whether Tk
// took the value (an empty Value counts as taken).
void tryfontconfig(const std::string& widget, const Value& font);
bool trybgconfig(const std::string& widget, const Value& bg);
bool tryfgconfig(const std::string& widget, const Value& fg);
void trybgitemconfig(const std::string& listbox, int index, const Value& bg);
void tryfgitemconfig(const std::string& listbox, int index, const Value& fg);
// The general form: `widget configure <option> value`, falling back to
// `fallback` and reporting `kind` ("font", "bg color", "fg color").
bool try_option(const std::string& widget, const char* option, const Value& value,
                const Value& fallback, const char* kind);

// The console report of a rejected setting: the "Error in ... - default
// used" line and a frame on stdout, `failure_report` (Tk's message and call
// chain) on stderr.
void configerrormsg(std::string_view kind, const Value& value, std::string_view failure_report);

// Narrows a push button per the `buttonNarrowingFactor` setting (read at
// each call): 1 sets width to `hackwidth`, 2 sets padx 4, else no change.
void killbtnpaddingmacos(const std::string& button, int hackwidth = 2);
// On macOS, blends the button's highlight border into `replacecolor` (a
// rejected colour is treated like the try-helpers). Elsewhere nothing.
void killbtnbordermacos(const std::string& button, const Value& replacecolor);

// Sets the icon of a main window or toplevel from icons/<iconname>-256.png
// and icons/<iconname>.gif (Linux, as the default icon photo, each loaded
// once) or .ico (Windows). Failures are silent.
void try_set_window_icon(const std::string& window, const std::string& iconname = "mobrin");

using TkVersion = std::array<int, 3>;
// "8.6.13" -> {8, 6, 13}; nullopt unless exactly three whole numbers.
std::optional<TkVersion> parse_tk_version(std::string_view text);
// The `minimumTkForEmojis` setting as three whole numbers, else nullopt.
std::optional<TkVersion> version_setting(const Value& v);
// Runs `info patchlevel` in a window-less Tcl interpreter; nullopt on failure.
std::optional<std::string> tcl_patchlevel();
// Decides TkSupportsNonBMPs from a probe answer and the setting; writes
// "[no Tk full version number]" when either is unusable.
bool decide_non_bmp_support(const std::optional<std::string>& patchlevel, const Value& minimum);
// The start-up probe: sets TkSupportsNonBMPs from tcl_patchlevel() and
// the `minimumTkForEmojis` setting.
void probe_tk_version();

// The text made displayable: unless TkSupportsNonBMPs, every character
// above U+FFFF becomes U+FFFD on Tk 8.6 and earlier. Length in characters
// is kept.
std::string fixTkBMP(std::string_view text);

}  // namespace mobrin
