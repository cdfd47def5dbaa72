/*
 * Replaces backslashes by a marker and restores them, under one flag shared by both directions, so
 * text escaped with the flag on comes back only if it is still on.
 */
#include "store/backslash.h"

namespace mobrin {
namespace {
bool retain = false;
}

bool retain_literal_backslashes() { return retain; }
void set_retain_literal_backslashes(bool on) { retain = on; }

std::string backslash_escape(std::string_view text) {
  if (!retain) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\') out += "=5C";
    else out += c;
  }
  return out;
}

std::string backslash_unescape(std::string_view text) {
  if (!retain) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "=5C") == 0) {
      out += '\\';
      // With the loop's own step this passes all three characters.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace mobrin
