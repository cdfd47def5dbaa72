#pragma once
// The grammar of one unfolded content line, NAME *(";" param) ":" value,
// shared by the parser and by properties made in the program. Views point
// into the caller's text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace ical {

struct LineParts {
  std::string_view name;    // as written
  std::string_view params;  // without the leading ';', may be empty
  std::string_view value;
  bool lower_case_in_name = false;
};

// Letters, digits and '-' are the characters of property, parameter and
// component names: kName marks them, kLower the lower-case letters.
inline constexpr unsigned char kName = 1, kLower = 2;
inline constexpr struct NameChars {
  unsigned char table[256] = {};
  constexpr NameChars() {
    for (int c = 'A'; c <= 'Z'; ++c) {
      table[c] = kName;
      table[c - 'A' + 'a'] = kName | kLower;
    }
    for (int c = '0'; c <= '9'; ++c) table[c] = kName;
    table[static_cast<int>('-')] = kName;
  }
} kNameChars;

inline unsigned char name_char_class(char c) { return kNameChars.table[static_cast<unsigned char>(c)]; }
inline bool is_name_char(char c) { return name_char_class(c) != 0; }

// nullopt when the line is not name[;params]:value: no colon, a bad name,
// a parameter without '=', broken quoting.
std::optional<LineParts> split_content_line(std::string_view line);

// True when `params` (without the leading ';') is a well-formed parameter
// list, or empty.
bool valid_params(std::string_view params);

// The value of parameter `pname` in a well-formed list, quotes removed.
std::optional<std::string> find_param(std::string_view params, std::string_view pname);

using mobrin::to_upper_ascii;

}  // namespace ical
