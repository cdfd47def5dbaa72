/*
 * Decodes, validates, writes and measures UTF-8. utf8_decode decides what is valid, and the other
 * readers, apart from utf8_prefix_bytes, advance by the length it returns. The validator stops at
 * the first bad byte, while counting and shortening step over it as one character, so broken text
 * can still be shown.
 */
#include "base/utf8.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mobrin {

std::size_t utf8_decode(std::string_view s, std::size_t i, std::uint32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len;
  std::uint32_t min;
  // min is the smallest code point that needs this length. C0 AF decodes to 0x2F, below 0x80, so
  // the check after the loop refuses it as overlong.
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
  else return 0;
  // A sequence cut short by the end of the text is invalid; this also keeps the loop below inside
  // s.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

std::size_t utf8_first_invalid(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Calendar text is mostly ASCII: pass it 16 or 8 bytes at a time, and
    // jump straight to the first other byte of a block.
#if defined(__SSE2__)
    if (i + 16 <= n) {
      // One bit per byte, set for non-ASCII, so the count of trailing zeros is the number of ASCII
      // bytes to skip.
      const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
      if (high == 0) {
        i += 16;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
    } else
#endif
    if (i + 8 <= n) {
      // Copied out because p + i need not be aligned for a 64-bit read.
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      const std::uint64_t high = w & 0x8080808080808080ULL;
      if (high == 0) {
        i += 8;
        continue;
      }
      // With the first non-ASCII byte at index 2, the lowest set bit is 23 and 23 / 8 = 2. On
      // other byte orders the single steps below do the work.
      if constexpr (std::endian::native == std::endian::little) i += std::countr_zero(high) / 8;
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::uint32_t cp;
    const std::size_t len = utf8_decode(s, i, cp);
    if (len == 0) return i;
    i += len;
  }
  return std::string_view::npos;
}

// Does not check cp: a surrogate would be written as three bytes that utf8_decode refuses.
void utf8_append(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) out += static_cast<char>(cp);
  else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

// Bytes of the character at s[i]: a whole sequence, or one invalid byte.
std::size_t char_bytes(std::string_view s, std::size_t i) {
  std::uint32_t cp;
  const std::size_t len = utf8_decode(s, i, cp);
  return len == 0 ? 1 : len;
}

}  // namespace

std::size_t utf8_length(std::string_view s) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); i += char_bytes(s, i)) ++chars;
  return chars;
}

std::size_t utf8_prefix_bytes(std::string_view s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s.size();
  // s[cut] is the first byte left out; while it is a continuation byte, the cut lies inside a
  // character. For C3 A9 and a limit of 1, the cut moves back to 0.
  std::size_t cut = max_bytes;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

std::string shortened(std::string_view s, std::size_t max_chars) {
  std::size_t i = 0;
  for (std::size_t chars = 0; i < s.size(); ++chars) {
    // Tested before stepping on, so a text of exactly max_chars characters leaves the loop and
    // gets no dots.
    if (chars == max_chars) return std::string(s.substr(0, i)) + "...";
    i += char_bytes(s, i);
  }
  return std::string(s);
}

}  // namespace mobrin
