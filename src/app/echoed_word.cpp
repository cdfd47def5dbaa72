/*
 * Shortens and escapes command-line words for error lines, counting characters by their UTF-8 lead
 * bytes.
 */
#include "app/echoed_word.h"

#include <cstdio>

namespace mobrin {

std::string cut_for_echo(std::string_view word) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const bool starts_character = (static_cast<unsigned char>(word[i]) & 0xC0) != 0x80;
    if (!starts_character) continue;
    // Tested before counting, so a word of exactly 60 characters stays whole and a 61st brings the
    // dots.
    if (characters == ECHO_LIMIT) return std::string(word.substr(0, i)) + "...";
    ++characters;
  }
  return std::string(word);
}

std::string echoed_word(std::string_view word) {
  std::string shown;
  for (const char ch : cut_for_echo(word)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      // Escaping follows the cut, so a newline counts as one character though it shows as \x0a.
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    } else {
      shown += ch;
    }
  }
  return shown;
}

}  // namespace mobrin
