#pragma once
// TEXT value escapes of RFC 5545.
#include <string>
#include <string_view>
#include <vector>

namespace ical {

// \\ \; \, \n \N decoded; an unknown escape such as \" is kept as written
// (backslash included), so nothing is lost.
std::string text_unescape(std::string_view raw);
// Backslash, semicolon, comma and line breaks (LF, CR LF, CR) escaped.
std::string text_escape(std::string_view text);
// Splits a raw multi-valued TEXT (CATEGORIES) on commas not escaped by a
// backslash; each part is unescaped. Never empty: "" gives one empty part.
std::vector<std::string> split_text_list(std::string_view raw);

}  // namespace ical
