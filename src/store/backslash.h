#pragma once
// The optional protection of literal backslashes in summaries and
// descriptions (setting retainLiteralBackslashes, read once by
// store_startup). Off: both transforms return the text unchanged.
#include <string>
#include <string_view>

namespace mobrin {

// On: every backslash becomes "=5C".
std::string backslash_escape(std::string_view text);
// On: every "=5C" becomes a backslash.
std::string backslash_unescape(std::string_view text);

bool retain_literal_backslashes();
void set_retain_literal_backslashes(bool on);  // store_startup and tests

}  // namespace mobrin
