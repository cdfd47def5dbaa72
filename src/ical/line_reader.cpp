#include "ical/line_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ical {
namespace {

bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the valid UTF-8 character at p[0] (p[0] >= 0x80, `left` bytes
// available), or 0: no overlongs, surrogates or values above U+10FFFF.
std::size_t non_ascii_length(const unsigned char* p, std::size_t left) {
  const unsigned char b = p[0];
  if (b >= 0xC2 && b <= 0xDF) return left >= 2 && is_cont(p[1]) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (left < 3 || !is_cont(p[1]) || !is_cont(p[2])) return 0;
    if (b == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (b == 0xED && p[1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (left < 4 || !is_cont(p[1]) || !is_cont(p[2]) || !is_cont(p[3])) return 0;
    if (b == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (b == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

std::size_t first_invalid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Calendar text is mostly ASCII: pass it 16 or 8 bytes at a time, and
    // jump straight to the first other byte of a block.
#if defined(__SSE2__)
    if (i + 16 <= n) {
      const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
      if (high == 0) {
        i += 16;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
    } else
#endif
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      const std::uint64_t high = w & 0x8080808080808080ULL;
      if (high == 0) {
        i += 8;
        continue;
      }
      if constexpr (std::endian::native == std::endian::little) i += std::countr_zero(high) / 8;
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = non_ascii_length(p + i, n - i);
    if (len == 0) return i;
    i += len;
  }
  return std::string_view::npos;
}

int line_number_at(std::string_view text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      ++line;
  }
  return line;
}

namespace {

// The first CR or LF at or after p, or end. Lines average some forty
// bytes, so sixteen are looked at a step where SSE2 is there.
const char* find_line_break(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (hits != 0) return p + std::countr_zero(static_cast<unsigned>(hits));
    p += 16;
  }
#endif
  while (p < end && *p != '\r' && *p != '\n') ++p;
  return p;
}

}  // namespace

LogicalLineReader::Physical LogicalLineReader::take_physical() {
  char* const start = pos_;
  char* const stop = start + (find_line_break(start, end_) - start);
  pos_ = stop;
  if (pos_ < end_ && *pos_++ == '\r' && pos_ < end_ && *pos_ == '\n') ++pos_;
  ++physical_;
  return {start, static_cast<std::size_t>(stop - start)};
}

bool LogicalLineReader::next(LogicalLine& out) {
  Physical first{pos_, 0};
  while (first.size == 0) {  // blank lines are skipped
    if (pos_ >= end_) return false;
    first = take_physical();
  }
  out.number = physical_;
  char* joined_end = first.text + first.size;
  // Continuations, and blank lines among them, belong to this line.
  while (pos_ < end_) {
    if (*pos_ == ' ' || *pos_ == '\t') {
      const Physical more = take_physical();
      std::memmove(joined_end, more.text + 1, more.size - 1);
      joined_end += more.size - 1;
    } else if (*pos_ == '\r' || *pos_ == '\n') {
      take_physical();
    } else {
      break;
    }
  }
  out.text = std::string_view(first.text, static_cast<std::size_t>(joined_end - first.text));
  return true;
}

}  // namespace ical
