#pragma once
// Lower-casing for Find: full Unicode case mapping of UTF-8 text (root
// locale, so the Greek final sigma and the one-to-many mappings apply), with
// byte-wise paths for pure ASCII text, where lower-casing is exact per byte.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace mobrin {

// The full Unicode lower-case form of UTF-8 text. Ill-formed bytes are kept
// as they are. Throws std::runtime_error only when the case mapper fails.
std::string unicode_lower(std::string_view utf8);

// Where the already lower-cased ASCII `needle` occurs in `haystack` when the
// ASCII letters of `haystack` are taken in lower case, or npos. Bytes above
// 0x7F only ever match themselves. An empty needle is found at 0. When the
// needle is not found and `haystack_ascii` is given, it tells whether the
// haystack is pure ASCII (found in the same pass).
std::size_t find_ascii_nocase(std::string_view haystack, std::string_view needle,
                              bool* haystack_ascii = nullptr);

// False when no character of `text` lowers to text holding an ASCII byte:
// then an ASCII needle is in the lowered text exactly where
// find_ascii_nocase finds it in `text`, and the lowered text is not needed.
// Only U+0130 (to "i" and a combining dot) and U+212A (the Kelvin sign, to
// "k") do so; a test checks that against the case mapper for every code point.
bool may_lower_to_ascii(std::string_view text);

}  // namespace mobrin
