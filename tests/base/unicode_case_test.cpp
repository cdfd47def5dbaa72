// Unicode case mapping: the full lower-case forms, and which characters
// lower to ASCII (what Find's ASCII fast path relies on).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/unicode_case.h"

using namespace mobrin;

namespace {

TEST(LowerText, FullUnicodeMapping) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Hello World", "hello world"},
      {"ÉTÉ à Paris", "été à paris"},
      {"STRAẞE", "straße"},                 // capital sharp s
      {"ΟΔΟΣ", "οδος"},                     // final sigma at the end
      {"ΟΔΟΣ ΑΘΗΝΩΝ", "οδος αθηνων"},       // and before a blank
      {"ΣΟΦΙΑ", "σοφια"},                   // but not at a word's start
      {"\xE2\x84\xAA" "elvin", "kelvin"},   // Kelvin sign
      {"İ", "i\xCC\x87"},                   // one letter becomes two
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(unicode_lower(c.in), c.out) << c.in;
}

// The search skips the lowered text of a field for an ASCII needle unless
// the field holds a character that lowers to ASCII; the case mapper must
// agree on which characters those are, for every code point.
TEST(LowerText, OnlyTheListedCharactersLowerToAscii) {
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string utf8;
    if (c < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      utf8 = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    const std::string lowered = unicode_lower(utf8);
    const bool lowers_to_ascii = std::any_of(lowered.begin(), lowered.end(),
                                             [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    if (lowers_to_ascii != may_lower_to_ascii(utf8)) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
      return;
    }
  }
}

}  // namespace
