/*
 * Converts TEXT values between their raw, escaped form and plain strings, and splits raw lists. A
 * round trip through text_escape() and text_unescape() turns CR and CR LF into LF, since each kind
 * of line break is written as the same \n escape.
 */
#include "ical/text.h"

namespace ical {

std::string text_unescape(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    const std::size_t bs = raw.find('\\', i);
    if (bs == std::string_view::npos) {
      out.append(raw.substr(i));
      break;
    }
    out.append(raw.substr(i, bs - i));
    if (bs + 1 >= raw.size()) {  // a lone backslash at the end stays
      out += '\\';
      break;
    }
    const char c = raw[bs + 1];
    switch (c) {
      case '\\': case ';': case ',': out += c; break;
      case 'n': case 'N': out += '\n'; break;
      default:  // unknown escape: keep both characters
        out += '\\';
        out += c;
    }
    i = bs + 2;
  }
  return out;
}

std::string text_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ';': out += "\\;"; break;
      case ',': out += "\\,"; break;
      case '\n': out += "\\n"; break;
      case '\r':
        out += "\\n";
        // Takes CR LF as one break; otherwise the LF would add a second \n on the next turn.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        break;
      default: out += c;
    }
  }
  return out;
}

std::vector<std::string> split_text_list(std::string_view raw) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\') {
      // Splitting works on the raw text, before unescaping, while an escaped comma can still be
      // told apart: "a\,b,c" gives "a,b" and "c".
      ++i;  // the escaped character, whatever it is, is no separator
    } else if (raw[i] == ',') {
      parts.push_back(text_unescape(raw.substr(start, i - start)));
      start = i + 1;
    }
  }
  parts.push_back(text_unescape(raw.substr(start)));
  return parts;
}

}  // namespace ical
