// Splitting one unfolded content line, and properties made by the program.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ical/component.h"

namespace {

// Checks ical::Property from two sides: lines split by from_line, and properties built from a
// name, parameters and a value. The split tests pair an input with its expected parts and also
// compare line() with the input, so a read line must come back byte for byte. One line of valid
// text that does not split is kept as verbatim, while text that could not be a single unfolded
// line throws. The tests of made properties then tie both sides together by comparing one with a
// read line.
struct SplitCase {
  const char* line;
  const char* name;
  const char* params;
  const char* value;
};

TEST(PropertyFromLine, SplitsNameParamsAndValue) {
  const SplitCase cases[] = {
      {"SUMMARY:Lunch", "SUMMARY", "", "Lunch"},
      {"summary:lunch", "SUMMARY", "", "lunch"},
      {"X-my-Prop:1", "X-MY-PROP", "", "1"},
      {"DESCRIPTION:", "DESCRIPTION", "", ""},
      {"DTSTART;VALUE=DATE:20240115", "DTSTART", "VALUE=DATE", "20240115"},
      {"DTSTART;TZID=Europe/Berlin:20240115T090000", "DTSTART", "TZID=Europe/Berlin", "20240115T090000"},
      // a colon in the value stays in the value
      {"URL:http://example.com:80/a;b", "URL", "", "http://example.com:80/a;b"},
      // ':' ';' ',' inside quotes do not split
      {"ATTENDEE;CN=\"Doe, John; Jr.\":mailto:j@x", "ATTENDEE", "CN=\"Doe, John; Jr.\"", "mailto:j@x"},
      {"X;A=\"a:b\";B=c:v:w", "X", "A=\"a:b\";B=c", "v:w"},
      // multi-valued and empty parameter values
      {"X;MEMBER=\"a\",\"b\",c;E=:v", "X", "MEMBER=\"a\",\"b\",c;E=", "v"},
      {"X;A=\"\":v", "X", "A=\"\"", "v"},
      // UTF-8 and NUL are data
      {"SUMMARY:caf\xC3\xA9 \xF0\x9F\x98\x80", "SUMMARY", "", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"X;P=\xC3\xA9:v", "X", "P=\xC3\xA9", "v"},
  };
  for (const auto& c : cases) {
    const auto p = ical::Property::from_line(c.line);
    EXPECT_FALSE(p.verbatim()) << c.line;
    EXPECT_EQ(p.name(), c.name) << c.line;
    EXPECT_EQ(p.params(), c.params) << c.line;
    EXPECT_EQ(p.value(), c.value) << c.line;
    EXPECT_EQ(p.line(), c.line) << "an untouched line is written as read";
  }
  // The length is passed because the literal holds a NUL: the name and colon take 8 bytes, and a,
  // NUL, b take 3. Built from the bare pointer, the string would end after a.
  const std::string with_nul("SUMMARY:a\0b", 11);
  const auto p = ical::Property::from_line(with_nul);
  EXPECT_EQ(p.value(), std::string("a\0b", 3));
  EXPECT_EQ(p.line(), with_nul);
}

TEST(PropertyFromLine, KeepsLinesThatDoNotParseVerbatim) {
  const char* lines[] = {
      "no colon here",
      "DESCRIPTION;This is a description",   // ';' but never a ':'
      "Meeting ID: 123",                     // a name with a space
      "DES.RIPTION:x",                       // a name with a dot
      ":value",                              // no name
      ";A=b:value",
      "X;A=\"unterminated:v",                // broken quoting
      "X;A=\"q\"extra:v",                    // text after a closing quote
      "X;A=ex\"q\":v",                       // a quote inside a plain value
      "X;A:v",                               // parameter without '='
      "X;;A=b:v",                            // empty parameter
      "X;=b:v",                              // parameter without a name
      "X;A=b",                               // parameters but no value
      "TEL;WORK;VOICE:(010) 123",            // vCard-style bare parameters
      "\x0c\x0c\x0b",
  };
  for (const char* line : lines) {
    const auto p = ical::Property::from_line(line);
    EXPECT_TRUE(p.verbatim()) << line;
    // A verbatim line gives up its name and parameters, so param finds no A even where the text
    // holds A=b. The content stays reachable through line().
    EXPECT_EQ(p.name(), "") << line;
    EXPECT_EQ(p.line(), line) << line;
    EXPECT_FALSE(p.param("A").has_value()) << line;
  }
}

TEST(PropertyFromLine, RefusesTextThatIsNoSingleLine) {
  // Written to a file, none of these would read back as the same line: a leading space or tab
  // would join the line before, a break would end the line, and the lone lead byte 0xC3 is invalid
  // UTF-8.
  const std::string bad[] = {"", "A:b\r\nC:d", "A:b\nc", "A:b\r", " A:b", "\tA:b", "A:\xC3"};
  for (const auto& line : bad)
    EXPECT_THROW(ical::Property::from_line(line), std::invalid_argument) << line;
}

TEST(PropertyParam, ReadsValuesCaseInsensitivelyWithoutQuotes) {
  const auto p = ical::Property::from_line(
      "DTSTART;value=DATE;TZID=\"America/New_York\";X-L=\"a;b\",\"c:d\",e;EMPTY=:20240115");
  EXPECT_EQ(p.param("VALUE"), "DATE");
  EXPECT_EQ(p.param("Value"), "DATE");
  EXPECT_EQ(p.param("tzid"), "America/New_York");
  // Quotes come off each listed value and the commas between them stay, so a comma from inside
  // quotes would look like a separator here.
  EXPECT_EQ(p.param("X-L"), "a;b,c:d,e");
  // An empty parameter gives an empty string, an absent one gives no value.
  EXPECT_EQ(p.param("EMPTY"), "");
  EXPECT_FALSE(p.param("VAL").has_value());
  EXPECT_FALSE(p.param("DATE").has_value()) << "a value is no name";
}

TEST(PropertyMade, WritesCanonicalLine) {
  // The value is passed already escaped and is written unchanged; the constructor adds no escapes
  // of its own.
  const ical::Property p("summary", "", "Lunch\\, then tea");
  EXPECT_EQ(p.name(), "SUMMARY");
  EXPECT_EQ(p.line(), "SUMMARY:Lunch\\, then tea");
  EXPECT_EQ(p.source_line(), 0);
  const ical::Property d("DTSTART", "VALUE=DATE", "20240115");
  EXPECT_EQ(d.line(), "DTSTART;VALUE=DATE:20240115");
  EXPECT_EQ(d.param("VALUE"), "DATE");
  // Equal to the same line read from a file.
  EXPECT_EQ(d, ical::Property::from_line("DTSTART;VALUE=DATE:20240115"));
  EXPECT_NE(d, ical::Property::from_line("dtstart;VALUE=DATE:20240115"))
      << "the written line differs in case";
}

TEST(PropertyMade, RefusesWhatCouldNotBeReadBack) {
  struct Bad {
    const char* name;
    const char* params;
    const char* value;
  };
  // Joined into a line, these would not read back as the same property. With X, A=b:c and v the
  // line is X;A=b:c:v, which splits at the first colon into parameter A=b and value c:v.
  const Bad cases[] = {
      {"", "", "v"},
      {"MY PROP", "", "v"},
      {"A:B", "", "v"},
      {"SUMMARY", "", "two\nlines"},
      {"SUMMARY", "", "two\rlines"},
      {"SUMMARY", "", "bad \xFF byte"},
      {"X", "A", "v"},
      {"X", "A=\"open", "v"},
      {"X", "A=b:c", "v"},
      {"X", ";A=b", "v"},
  };
  for (const auto& c : cases)
    EXPECT_THROW(ical::Property(c.name, c.params, c.value), std::invalid_argument)
        << c.name << " / " << c.params << " / " << c.value;
}

}  // namespace
