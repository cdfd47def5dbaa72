// The UTF-8 check skips ASCII 16 and 8 bytes at a time; it must give the
// same first bad offset as decoding character by character, wherever a bad
// or multi-byte sequence falls against those blocks.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::size_t first_invalid_by_decoding(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp;
    const std::size_t len = mobrin::utf8_decode(s, i, cp);
    if (len == 0) return i;
    i += len;
  }
  return std::string_view::npos;
}

}  // namespace

TEST(Utf8FirstInvalid, AgreesWithDecodingCharacterByCharacter) {
  // Pieces that are valid, invalid, or cut short when they end the text.
  const std::string pieces[] = {"a",        "0123456789abcdef", "\xC3\xA9",     "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80", "\xC0\xAF",  "\xE0\x80\xAF", "\xED\xA0\x80",
                                "\xF4\x90\x80\x80", "\x80",      "\xFF",         "\xC3",
                                "\xE2\x82",         "\xF0\x9F\x98"};
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> ascii_run(0, 40), pick(0, std::size(pieces) - 1), count(1, 6);
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    for (int k = count(rng); k > 0; --k) {
      s.append(static_cast<std::size_t>(ascii_run(rng)), 'x');
      s += pieces[pick(rng)];
    }
    ASSERT_EQ(mobrin::utf8_first_invalid(s), first_invalid_by_decoding(s)) << round;
  }
  EXPECT_EQ(mobrin::utf8_first_invalid(""), std::string_view::npos);
  EXPECT_EQ(mobrin::utf8_first_invalid(std::string(33, 'x') + "\xFF"), 33u);
}

// Counting and cutting agree on what a character is: a whole sequence, or
// one byte that does not start a valid one (a cut-off sequence counts byte
// by byte).
TEST(Utf8Characters, CountAndCutByCharacter) {
  struct Case {
    std::string text;
    std::size_t length;
    std::string cut_after_two;
  };
  const Case cases[] = {
      {"", 0, ""},
      {"ab", 2, "ab"},
      {"abc", 3, "ab..."},
      {"\xC3\xA9t\xC3\xA9", 3, "\xC3\xA9t..."},
      {"\xF0\x9F\x98\x80\xE2\x82\xAC!", 3, "\xF0\x9F\x98\x80\xE2\x82\xAC..."},
      {"\xFF\x80" "a", 3, "\xFF\x80..."},
      {"\xE2\x82" "a", 3, "\xE2\x82..."},
      {"a\xE2\x82", 3, "a\xE2..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mobrin::utf8_length(c.text), c.length) << c.text;
    EXPECT_EQ(mobrin::shortened(c.text, 2), c.cut_after_two) << c.text;
  }
}

// A cut by bytes steps back to the start of a character it would split.
TEST(Utf8Characters, PrefixEndsOnACharacterBoundary) {
  const std::string euro_after_two = "ab\xE2\x82\xAC" "c";
  EXPECT_EQ(mobrin::utf8_prefix_bytes(euro_after_two, 10), euro_after_two.size());
  EXPECT_EQ(mobrin::utf8_prefix_bytes(euro_after_two, 5), 5u);
  for (std::size_t max = 2; max <= 4; ++max)
    EXPECT_EQ(mobrin::utf8_prefix_bytes(euro_after_two, max), 2u) << max;
  EXPECT_EQ(mobrin::utf8_prefix_bytes("\xE2\x82\xAC", 2), 0u);
  EXPECT_EQ(mobrin::utf8_prefix_bytes("", 0), 0u);
}
