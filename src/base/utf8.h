#pragma once
// Minimal strict UTF-8 helpers shared by the console, the iCalendar layer
// and display sanitising.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mobrin {

// Decodes the code point starting at s[i]; returns its length in bytes, or 0
// when the bytes there are not valid UTF-8 (overlongs, surrogates and values
// above U+10FFFF are invalid).
std::size_t utf8_decode(std::string_view s, std::size_t i, std::uint32_t& cp);
// Offset of the first invalid byte, or npos when the whole text is valid.
std::size_t utf8_first_invalid(std::string_view s);
void utf8_append(std::string& out, std::uint32_t cp);

// Characters in `s`; an invalid byte counts as one character, as in
// shortened().
std::size_t utf8_length(std::string_view s);

// The length of the longest start of `s` of at most `max_bytes` bytes that
// does not end inside a multi-byte character.
std::size_t utf8_prefix_bytes(std::string_view s, std::size_t max_bytes);

// How long a value quoted in a popup or message may be, in characters.
inline constexpr std::size_t MAX_SHOWN_CHARS = 200;
// `s` cut after `max_chars` characters, with "..." added when cut. Counts
// and cuts by UTF-8 character; an invalid byte counts as one character.
std::string shortened(std::string_view s, std::size_t max_chars = MAX_SHOWN_CHARS);

}  // namespace mobrin
