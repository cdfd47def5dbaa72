// The ASCII helpers: the eight-bytes-a-step test must see a high byte at
// any position, and case changes touch ASCII letters only.
#include <gtest/gtest.h>

#include <string>

#include "base/ascii.h"

TEST(Ascii, HighByteIsSeenAtEveryPositionAndLength) {
  for (std::size_t len = 0; len <= 19; ++len) {
    const std::string plain(len, 'a');
    EXPECT_TRUE(mobrin::is_ascii(plain)) << len;
    for (std::size_t at = 0; at < len; ++at) {
      std::string s = plain;
      s[at] = '\x80';
      EXPECT_FALSE(mobrin::is_ascii(s)) << "length " << len << " at " << at;
    }
  }
  EXPECT_TRUE(mobrin::is_ascii(std::string("a\0\x7f", 3)));
  EXPECT_FALSE(mobrin::is_ascii("Z\xc3\x9c" "RICH"));
}

TEST(Ascii, CaseChangesOnlyAsciiLetters) {
  const std::string mixed = "aZ09@[`{~ \xc3\xa4\xc3\x84";  // a-umlaut in both cases
  EXPECT_EQ(mobrin::to_upper_ascii(mixed), "AZ09@[`{~ \xc3\xa4\xc3\x84");
  EXPECT_EQ(mobrin::to_lower_ascii(mixed), "az09@[`{~ \xc3\xa4\xc3\x84");
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {{"DTSTART", "dtStart", true}, {"", "", true},      {"VEVENT", "VEVEN", false},
                        {"@", "`", false},            {"[", "{", false},    {"x-\xc3\xa4", "X-\xc3\xa4", true},
                        {"\xc3\xa4", "\xc3\x84", false}};
  for (const Case& c : cases) EXPECT_EQ(mobrin::iequals(c.a, c.b), c.equal) << c.a << " / " << c.b;
}
