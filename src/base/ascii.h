#pragma once
// ASCII tests and case changes, for names and for the fast paths of texts
// that hold no other characters. Bytes above 0x7F are left as they are.
#include <string>
#include <string_view>

namespace mobrin {

// True when every byte is below 0x80 (eight bytes at a time).
bool is_ascii(std::string_view s);
std::string to_upper_ascii(std::string_view s);
std::string to_lower_ascii(std::string_view s);
// Equal but for the case of ASCII letters.
bool iequals(std::string_view a, std::string_view b);

}  // namespace mobrin
