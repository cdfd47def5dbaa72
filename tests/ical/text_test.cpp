// TEXT escapes both ways, and splitting a multi-valued TEXT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ical/text.h"

namespace {

// Checks the TEXT helpers on raw values and plain text: text_unescape, text_escape, and
// split_text_list, which splits and unescapes in one go. A backslash pairs with the character
// after it, reading from the left, so an escaped backslash followed by n is not a newline. The
// round trip test runs escape and then unescape, and expects LF for each kind of line break.
TEST(TextUnescape, DecodesKnownEscapesAndKeepsTheRest) {
  struct Case {
    const char* raw;
    const char* text;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a\\,b\\;c", "a,b;c"},
      {"line1\\nline2\\Nline3", "line1\nline2\nline3"},
      {"back\\\\slash", "back\\slash"},
      {"\\\\n", "\\n"},                 // an escaped backslash, then a plain n
      {"\\\\\\n", "\\\n"},
      {"say \\\"hi\\\"", "say \\\"hi\\\""},  // unknown escape: kept as written
      {"\\t\\:", "\\t\\:"},
      {"ends with\\", "ends with\\"},   // a lone trailing backslash stays
      {"\\", "\\"},
      {"caf\xC3\xA9\\, \xF0\x9F\x98\x80", "caf\xC3\xA9, \xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(ical::text_unescape(c.raw), c.text) << c.raw;
}

TEST(TextEscape, EscapesSpecialsAndEveryLineBreak) {
  struct Case {
    const char* text;
    const char* raw;
  };
  // CR LF is one break and gives one escape, but LF CR is two breaks and gives two.
  const Case cases[] = {
      {"", ""},
      {"a,b;c\\d", "a\\,b\\;c\\\\d"},
      {"1\n2\r\n3\r4", "1\\n2\\n3\\n4"},
      {"\r\n\r\n", "\\n\\n"},
      {"\n\r", "\\n\\n"},
      {"quote \" and colon :", "quote \" and colon :"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(ical::text_escape(c.text), c.raw) << c.text;
}

TEST(TextEscape, UnescapeRestoresTheTextUpToLineBreakForm) {
  const std::string texts[] = {"a\\b,c;d\ne", "\\n is not a newline", "trailing\\", "\\\\,,;;",
                               "x\r\ny\rz"};
  for (const auto& t : texts) {
    std::string lf = t;
    // Turns CR LF and lone CR into LF. Reading lf[i + 1] is defined even for a final CR, as a
    // std::string holds a NUL at index size().
    for (std::size_t i = 0; (i = lf.find('\r', i)) != std::string::npos;)
      lf.replace(i, lf[i + 1] == '\n' ? 2 : 1, "\n");
    EXPECT_EQ(ical::text_unescape(ical::text_escape(t)), lf) << t;
  }
}

TEST(SplitTextList, SplitsOnUnescapedCommasOnly) {
  using V = std::vector<std::string>;
  struct Case {
    const char* raw;
    V parts;
  };
  // There is one part more than there are unescaped commas, so empty input gives one empty part
  // and a,,b, gives four.
  const Case cases[] = {
      {"", {""}},
      {"work", {"work"}},
      {"work,home", {"work", "home"}},
      {"a\\,b,c", {"a,b", "c"}},
      {"a\\\\,b", {"a\\", "b"}},          // the comma after an escaped backslash splits
      {"a\\\\\\,b", {"a\\,b"}},
      {"a,,b,", {"a", "", "b", ""}},
      {"x\\;y\\nz", {"x;y\nz"}},
      {"trail\\", {"trail\\"}},
      {"\\\"q\\\",r", {"\\\"q\\\"", "r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ical::split_text_list(c.raw), c.parts) << c.raw;
}

}  // namespace
