#include "ical/line_reader.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ical {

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
