#pragma once
// Unicode case mapping of UTF-8 text (root locale, so the Greek final sigma
// and the one-to-many mappings apply), with a byte-wise path for pure ASCII
// text, where lower-casing is exact per byte.
#include <string>
#include <string_view>

namespace mobrin {

// The full Unicode lower-case form of UTF-8 text. Ill-formed bytes are kept
// as they are. Throws std::runtime_error only when the case mapper fails.
std::string unicode_lower(std::string_view utf8);

// False when no character of `text` lowers to text holding an ASCII byte:
// then an ASCII needle is in the lowered text exactly where an ASCII
// case-blind search finds it in `text`, and the lowered text is not needed.
// Only U+0130 (to "i" and a combining dot) and U+212A (the Kelvin sign, to
// "k") do so; a test checks that against the case mapper for every code point.
bool may_lower_to_ascii(std::string_view text);

}  // namespace mobrin
