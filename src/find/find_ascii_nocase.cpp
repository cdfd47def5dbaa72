#include "find/find_ascii_nocase.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace mobrin {
namespace {

constexpr std::array<unsigned char, 256> make_lower_table() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return t;
}
constexpr std::array<unsigned char, 256> LOWER = make_lower_table();

inline unsigned char lower_byte(char c) { return LOWER[static_cast<unsigned char>(c)]; }

inline unsigned char upper_byte(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// Compares `n` bytes of haystack, lower-cased, with the lower-case needle.
inline bool equal_nocase(const char* hay, const char* needle, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (lower_byte(hay[i]) != static_cast<unsigned char>(needle[i])) return false;
  return true;
}

// Plain scan from `from`: candidates are positions whose first and last
// bytes match, so the full comparison runs rarely.
std::size_t find_scalar(std::string_view hay, std::string_view needle, std::size_t from) {
  const std::size_t n = needle.size();
  const auto first = static_cast<unsigned char>(needle[0]);
  const auto last = static_cast<unsigned char>(needle[n - 1]);
  for (std::size_t i = from; i + n <= hay.size(); ++i)
    if (lower_byte(hay[i]) == first && lower_byte(hay[i + n - 1]) == last &&
        equal_nocase(hay.data() + i + 1, needle.data() + 1, n > 2 ? n - 2 : 0))
      return i;
  return std::string_view::npos;
}

// For a needle byte: the bits to set in a haystack byte before comparing.
// Setting 0x20 turns 'A'..'Z' into 'a'..'z' and no other byte into a
// letter, so for a letter one OR and one compare take both cases.
inline unsigned char fold_bits(unsigned char c) { return c >= 'a' && c <= 'z' ? 0x20 : 0x00; }

// The vector operations of one block width. The AVX2 ones are compiled for
// AVX2 alone; they are plain inline (not forced) so that the shared scan,
// itself compiled for the base target, may hold them until it is inlined
// into the AVX2 caller, where they inline too.
#if defined(__SSE2__)
struct Sse2Block {
  using Vec = __m128i;
  static constexpr std::size_t WIDTH = 16;
  static Vec splat(unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); }
  static Vec zero() { return _mm_setzero_si128(); }
  static Vec load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Vec bit_or(Vec a, Vec b) { return _mm_or_si128(a, b); }
  static Vec bit_and(Vec a, Vec b) { return _mm_and_si128(a, b); }
  static Vec equal(Vec a, Vec b) { return _mm_cmpeq_epi8(a, b); }
  static unsigned high_bits(Vec a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }
};
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MOBRIN_HAVE_AVX2_SCAN 1
// __m256i crosses between functions of one target only; the warning that
// its passing differs without AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#define MOBRIN_AVX2 __attribute__((target("avx2")))
struct Avx2Block {
  using Vec = __m256i;
  static constexpr std::size_t WIDTH = 32;
  MOBRIN_AVX2 static Vec splat(unsigned char c) { return _mm256_set1_epi8(static_cast<char>(c)); }
  MOBRIN_AVX2 static Vec zero() { return _mm256_setzero_si256(); }
  MOBRIN_AVX2 static Vec load(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  MOBRIN_AVX2 static Vec bit_or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
  MOBRIN_AVX2 static Vec bit_and(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  MOBRIN_AVX2 static Vec equal(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
  MOBRIN_AVX2 static unsigned high_bits(Vec a) {
    return static_cast<unsigned>(_mm256_movemask_epi8(a));
  }
};
#endif

// The vector scan over blocks of Block::WIDTH bytes: candidates are
// positions whose first and last bytes match the needle's (folded), checked
// in full. Bytes of the blocks read are ORed into `seen` to tell whether the
// text is ASCII. Returns the match or npos; `*next` is where the scalar tail
// must go on. Always inlined, so each caller's target applies to its body.
template <class Block>
[[gnu::always_inline]] inline std::size_t scan_blocks(const char* h, std::size_t len,
                                                      std::string_view needle, std::size_t start,
                                                      std::size_t* next, unsigned* seen_high) {
  using Vec = typename Block::Vec;
  const std::size_t n = needle.size();
  const auto first = static_cast<unsigned char>(needle[0]);
  const auto last = static_cast<unsigned char>(needle[n - 1]);
  const Vec f = Block::splat(first);
  const Vec fm = Block::splat(fold_bits(first));
  const Vec l = Block::splat(last);
  const Vec lm = Block::splat(fold_bits(last));
  Vec seen = Block::zero();
  std::size_t i = start;
  for (; i + n - 1 + Block::WIDTH <= len; i += Block::WIDTH) {
    const Vec a = Block::load(h + i);
    const Vec b = Block::load(h + i + n - 1);
    seen = Block::bit_or(seen, a);
    const Vec ea = Block::equal(Block::bit_or(a, fm), f);
    const Vec eb = Block::equal(Block::bit_or(b, lm), l);
    unsigned mask = Block::high_bits(Block::bit_and(ea, eb));
    while (mask != 0) {
      const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
      if (n <= 2 || equal_nocase(h + i + bit + 1, needle.data() + 1, n - 2)) return i + bit;
      mask &= mask - 1;
    }
  }
  *seen_high |= Block::high_bits(seen);
  *next = i;
  return std::string_view::npos;
}

#if defined(__SSE2__)
std::size_t scan_sse2(const char* h, std::size_t len, std::string_view needle, std::size_t start,
                      std::size_t* next, unsigned* seen_high) {
  return scan_blocks<Sse2Block>(h, len, needle, start, next, seen_high);
}
#endif

#if defined(MOBRIN_HAVE_AVX2_SCAN)
MOBRIN_AVX2 std::size_t scan_avx2(const char* h, std::size_t len, std::string_view needle,
                                  std::size_t start, std::size_t* next, unsigned* seen_high) {
  return scan_blocks<Avx2Block>(h, len, needle, start, next, seen_high);
}
#pragma GCC diagnostic pop

bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

std::size_t find_ascii_nocase(std::string_view hay, std::string_view needle, bool* hay_ascii) {
  const std::size_t n = needle.size();
  if (n == 0) return 0;
  std::size_t i = 0;
  unsigned seen_high = 0;
  if (n <= hay.size()) {
    std::size_t found = std::string_view::npos;
#if defined(MOBRIN_HAVE_AVX2_SCAN)
    if (cpu_has_avx2()) {
      if (hay.size() >= 64) found = scan_avx2(hay.data(), hay.size(), needle, i, &i, &seen_high);
    } else
#endif
    {
#if defined(__SSE2__)
      found = scan_sse2(hay.data(), hay.size(), needle, i, &i, &seen_high);
#endif
    }
    if (found == std::string_view::npos) found = find_scalar(hay, needle, i);
    if (found != std::string_view::npos) return found;
  }
  // Not found: the blocks scanned covered bytes [0, i); the rest is checked here.
  if (hay_ascii) *hay_ascii = seen_high == 0 && is_ascii(hay.substr(i));
  return std::string_view::npos;
}

}  // namespace mobrin
