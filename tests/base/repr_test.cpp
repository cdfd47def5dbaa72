// The escaped console representation and the trace line.
#include <gtest/gtest.h>

#include "base/names.h"
#include "base/trace.h"
#include "base/value.h"

using mobrin::Value;

TEST(Repr, TextQuotingAndEscapes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abc", "'abc'"},
      {"\xE2\x9C\x93 Calendar created", "'\\u2713 Calendar created'"},
      {"it's", "\"it's\""},
      {"it's \"both\"", "'it\\'s \"both\"'"},
      {"back\\slash", "'back\\\\slash'"},
      {"t\tn\nr\r", "'t\\tn\\nr\\r'"},
      {std::string("\x01\x7f", 2), "'\\x01\\x7f'"},
      {"\xC3\xA9", "'\\xe9'"},
      {"\xF0\x9F\x98\x80", "'\\U0001f600'"},
      {"", "''"},
      {"800", "'800'"},
  };
  for (const auto& c : cases) EXPECT_EQ(mobrin::repr_text(c.in), c.out) << c.in;
}

// The unqualified repr is found through its Value argument. A whole double keeps its ".0", which
// tells 3.0 from the integer 3.
TEST(Repr, NonTextValues) {
  EXPECT_EQ(repr(Value()), "None");
  EXPECT_EQ(repr(Value(true)), "True");
  EXPECT_EQ(repr(Value(false)), "False");
  EXPECT_EQ(repr(Value(-3)), "-3");
  EXPECT_EQ(repr(Value(0.5)), "0.5");
  EXPECT_EQ(repr(Value(1.5)), "1.5");
  EXPECT_EQ(repr(Value(3.0)), "3.0");
  EXPECT_EQ(repr(Value(Value::Sequence{Value("arial"), Value(9), Value("normal")})),
            "('arial', 9, 'normal')");
  EXPECT_EQ(repr(Value(Value::Mapping{{"work", Value("red")},
                                      {"+blues", Value(Value::Sequence{Value("navy"), Value("white")})}})),
            "{'work': 'red', '+blues': ('navy', 'white')}");
}

// Exponent form starts at 1e16 and below 0.0001, with at least two exponent digits: 0.0001 stays
// as it is, 1e-5 becomes "1e-05".
TEST(Repr, PlainDecimal) {
  const std::pair<double, const char*> cases[] = {
      {3.0, "3.0"}, {0.5, "0.5"}, {0.1, "0.1"}, {100.0, "100.0"}, {1e16, "1e+16"},
      {1e-5, "1e-05"}, {0.0001, "0.0001"}, {-2.25, "-2.25"}, {0.0, "0.0"}};
  for (const auto& [d, s] : cases) EXPECT_EQ(mobrin::plain_decimal(d), s) << s;
  EXPECT_EQ(mobrin::version_text(), "3.0");
  EXPECT_EQ(mobrin::window_title("Main"), "Mobrin 3.0 - Main");
}

// An ASCII argument is printed raw, even with a newline or tab; one holding a non-ASCII character
// is quoted as repr does, and its neighbours are not. An empty argument keeps both its blanks,
// hence "a  b".
TEST(Trace, JoinsValuesWithBlanksAndEscapesWhatIsNotAscii) {
  struct Case {
    std::function<void()> call;
    std::string line;
  } cases[] = {
      {[] { mobrin::trace("Got Day LeftClick", 17); }, "Got Day LeftClick 17\n"},
      {[] { mobrin::trace("saving", "a.ics", "\n\tto", "b"); }, "saving a.ics \n\tto b\n"},
      {[] { mobrin::trace("Adding:", "it's caf\xC3\xA9"); }, "Adding: \"it's caf\\xe9\"\n"},
      {[] { mobrin::trace("x", "\xF0\x9F\x8E\x89"); }, "x '\\U0001f389'\n"},
      {[] { mobrin::trace("a", "", "b"); }, "a  b\n"},
      {[] { mobrin::trace(); }, "\n"},
      {[] { mobrin::trace("Got TandemFlip:", 1); }, "Got TandemFlip: 1\n"},
  };
  for (const auto& c : cases) {
    // Capturing starts afresh for each case, so a line is compared with that call's output alone.
    testing::internal::CaptureStdout();
    c.call();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
  }
}
