#pragma once
// The program's own name and version, shared by every window title, popup
// title and the first calendar file.
#include <string>

namespace mobrin {

inline constexpr const char* PROGRAM = "Mobrin";
inline constexpr double VERSION = 3.0;

// VERSION in its plain decimal form ("3.0", never "3").
std::string version_text();

// "%s %.1f - %s": the title of every window, e.g. "Mobrin 3.0 - Main".
std::string window_title(const std::string& role);

}  // namespace mobrin
