// Reading a whole file: line ends, unfolding, the BEGIN/END tree, and every
// way a file is refused.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "ical/parse.h"
#include "ical/write.h"

namespace {

using ical::Component;
using ical::ComponentPtr;
using ical::Property;

const Property& prop_at(const Component& c, std::size_t i) { return std::get<Property>(c.items().at(i)); }
const Component& child_at(const Component& c, std::size_t i) {
  return *std::get<ComponentPtr>(c.items().at(i));
}

template <std::size_t N>
std::string bytes(const char (&s)[N]) {  // a literal that may hold NUL
  return std::string(s, N - 1);
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size()))
    s.replace(i, from.size(), to);
  return s;
}

const char* const kSample =
    "BEGIN:VCALENDAR\n"
    "VERSION:2.0\n"
    "BEGIN:VEVENT\n"
    "UID:1\n"
    "SUMMARY:A long sum\n"
    " mary\n"
    "BEGIN:VALARM\n"
    "ACTION:DISPLAY\n"
    "END:VALARM\n"
    "LOCATION:Here\n"
    "END:VEVENT\n"
    "X-AFTER:1\n"
    "END:VCALENDAR\n";

TEST(ParseCalendar, BuildsTreeInFileOrder) {
  const auto cal = ical::parse_calendar(kSample);
  EXPECT_EQ(cal->name(), "VCALENDAR");
  EXPECT_EQ(cal->source_line(), 1);
  ASSERT_EQ(cal->items().size(), 3u);
  EXPECT_EQ(prop_at(*cal, 0).name(), "VERSION");
  const Component& ev = child_at(*cal, 1);
  EXPECT_EQ(prop_at(*cal, 2).name(), "X-AFTER");
  EXPECT_EQ(ev.name(), "VEVENT");
  EXPECT_EQ(ev.source_line(), 3);
  ASSERT_EQ(ev.items().size(), 4u);
  EXPECT_EQ(prop_at(ev, 1).value(), "A long summary");
  EXPECT_EQ(prop_at(ev, 1).source_line(), 5);
  EXPECT_EQ(child_at(ev, 2).name(), "VALARM");
  EXPECT_EQ(prop_at(ev, 3).name(), "LOCATION");
  EXPECT_EQ(prop_at(ev, 3).source_line(), 10);
  EXPECT_EQ(cal->children("VEVENT").size(), 1u);
  EXPECT_EQ(cal->find("VERSION")->value(), "2.0");
}

TEST(ParseCalendar, SameTreeForEveryLineEnd) {
  const auto lf = ical::parse_calendar(kSample);
  for (const char* end : {"\r\n", "\r"}) {
    const std::string text = replace_all(kSample, "\n", end);
    const auto other = ical::parse_calendar(text);
    EXPECT_TRUE(ical::same_tree(*lf, *other)) << "line end " << (end[1] ? "CR LF" : "CR");
    EXPECT_EQ(std::get<Property>(child_at(*other, 1).items()[3]).source_line(), 10);
  }
  // Mixed line ends in one file.
  const auto mixed = ical::parse_calendar(
      "BEGIN:VCALENDAR\r\nX-A:1\rX-B:2\nX-C:3\r\n\r\nEND:VCALENDAR");
  ASSERT_EQ(mixed->items().size(), 3u);
  EXPECT_EQ(prop_at(*mixed, 2).value(), "3");
}

TEST(ParseCalendar, UnfoldsContinuationLines) {
  struct Case {
    const char* text;
    const char* value;
  };
  const Case cases[] = {
      {"X:ab\r\n cd\r\n", "abcd"},
      {"X:ab\n cd\n", "abcd"},
      {"X:ab\r cd\r", "abcd"},
      {"X:ab\n\tcd\n", "abcd"},                  // tab continuation
      {"X:ab\n  cd\n", "ab cd"},                 // only one space is removed
      {"X:ab\n \n", "ab"},                       // a lone space adds nothing
      {"X:a\n b\n\tc\n d\n", "abcd"},
      {"X:ab\n\n cd\n", "abcd"},                 // a blank line does not end the line
      {"X\n\n :2.0\n", "2.0"},                   // the colon itself folded away
  };
  for (const auto& c : cases) {
    const std::string text = std::string("BEGIN:VCALENDAR\n") + c.text + "END:VCALENDAR\n";
    const auto cal = ical::parse_calendar(text);
    ASSERT_EQ(cal->items().size(), 1u) << c.text;
    EXPECT_EQ(prop_at(*cal, 0).value(), c.value) << c.text;
    EXPECT_EQ(prop_at(*cal, 0).source_line(), 2) << c.text;
  }
}

TEST(ParseCalendar, SkipsBlankLinesAndALeadingBom) {
  const auto cal = ical::parse_calendar(
      "\xEF\xBB\xBF\n\nBEGIN:VCALENDAR\n\nX-A:1\n\n\nEND:VCALENDAR\n\n");
  ASSERT_EQ(cal->items().size(), 1u);
  EXPECT_EQ(prop_at(*cal, 0).source_line(), 5);
  // A BOM later in the text is a character like any other.
  const auto later = ical::parse_calendar("BEGIN:VCALENDAR\nX:\xEF\xBB\xBF\nEND:VCALENDAR");
  EXPECT_EQ(prop_at(*later, 0).value(), "\xEF\xBB\xBF");
}

// Some feeds put a line after END:VCALENDAR; it is kept byte for byte and
// written back after it, whatever its line ends, folds or content.
TEST(ParseCalendar, KeepsTextAfterTheCalendarByteForByte) {
  struct Case {
    const char* after;    // what follows "END:VCALENDAR" and its line end
    const char* trailer;  // what the tree keeps
  } cases[] = {
      {"", ""},
      {"\n\n\r\n", ""},  // blank lines only: nothing to keep
      {"X-COMMENT:Cached from 2022\n", "X-COMMENT:Cached from 2022\n"},
      {"\ngarbage", "garbage"},
      {"END:VCALENDAR\r\n", "END:VCALENDAR\r\n"},
      {"BEGIN:VEVENT\nUID:1\n fold kept\r", "BEGIN:VEVENT\nUID:1\n fold kept\r"},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("BEGIN:VCALENDAR\nX:1\nEND:VCALENDAR\n") + c.after;
    const auto cal = ical::parse_calendar(text);
    EXPECT_EQ(cal->trailer(), c.trailer) << text;
    EXPECT_EQ(cal->items().size(), 1u) << text;
    EXPECT_EQ(ical::serialize(*cal), std::string("BEGIN:VCALENDAR\r\nX:1\r\nEND:VCALENDAR\r\n") + c.trailer)
        << text;
  }
}

TEST(ParseCalendar, KeepsUnparsableLinesVerbatimInPlace) {
  const auto cal = ical::parse_calendar(
      "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:1\nMeeting ID: 42\nX;A=\"open:v\nSUMMARY:s\n"
      "END:VEVENT\nEND:VCALENDAR\n");
  const Component& ev = child_at(*cal, 0);
  ASSERT_EQ(ev.items().size(), 4u);
  EXPECT_TRUE(prop_at(ev, 1).verbatim());
  EXPECT_EQ(prop_at(ev, 1).line(), "Meeting ID: 42");
  EXPECT_EQ(prop_at(ev, 1).source_line(), 4);
  EXPECT_TRUE(prop_at(ev, 2).verbatim());
  EXPECT_EQ(prop_at(ev, 2).line(), "X;A=\"open:v");
  EXPECT_EQ(ev.find("SUMMARY")->value(), "s");
  EXPECT_EQ(ev.find("MEETING ID"), nullptr);
}

TEST(ParseCalendar, NamesAreCaseInsensitiveAndDelimitersKeepTheirText) {
  const auto cal = ical::parse_calendar(
      "begin:vcalendar\nBegin:VEvent\nsummary:x\nEnd:vevent\nEND:VCALENDAR\n");
  EXPECT_EQ(cal->name(), "VCALENDAR");
  EXPECT_EQ(cal->begin_line(), "begin:vcalendar");
  EXPECT_EQ(cal->end_line(), "END:VCALENDAR");
  const Component& ev = child_at(*cal, 0);
  EXPECT_EQ(ev.name(), "VEVENT");
  EXPECT_EQ(ev.begin_line(), "Begin:VEvent");
  EXPECT_EQ(ev.end_line(), "End:vevent");
  EXPECT_EQ(ev.find("SUMMARY")->line(), "summary:x");
}

TEST(ParseCalendar, NulBytesAreData) {
  const std::string text = bytes("BEGIN:VCALENDAR\nX:a\0b\nX\0Y:c\nEND:VCALENDAR\n");
  const auto cal = ical::parse_calendar(text);
  ASSERT_EQ(cal->items().size(), 2u);
  EXPECT_EQ(prop_at(*cal, 0).value(), std::string("a\0b", 3));
  EXPECT_TRUE(prop_at(*cal, 1).verbatim()) << "a NUL is no name character";
  EXPECT_EQ(prop_at(*cal, 1).line(), std::string("X\0Y:c", 5));
  // A component whose name is a NUL, properly closed, is kept.
  const std::string named = bytes("BEGIN:VCALENDAR\nBEGIN:\0\nEND:\0\nEND:VCALENDAR\n");
  EXPECT_EQ(child_at(*ical::parse_calendar(named), 0).name(), std::string("\0", 1));
}

struct ErrorCase {
  std::string text;
  int line;
  std::string reason;
};

// A 0-byte file (made by "new empty file") is an empty calendar; a file of
// blank lines or a lone BOM is still no calendar (see the cases below).
TEST(ParseCalendar, EmptyTextIsAnEmptyCalendar) {
  for (const auto& tree : {ical::parse_calendar(std::string_view()), ical::parse_calendar(std::string())}) {
    EXPECT_EQ(tree->name(), "VCALENDAR");
    EXPECT_TRUE(tree->items().empty());
    EXPECT_EQ(ical::serialize(*tree), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
  }
}

TEST(ParseCalendar, RefusesUnusableFilesNamingLineAndReason) {
  const ErrorCase cases[] = {
      {"\n\n\r\n", 0, "no VCALENDAR"},
      {"\xEF\xBB\xBF", 0, "no VCALENDAR"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "BEGIN:VCALENDAR\nEND:VCALENDAR\n", 1, "text before BEGIN:VCALENDAR"},
      {"BEGIN:VCALENDAR\nX:ok\nX:caf\xE9\nEND:VCALENDAR\n", 3, "invalid UTF-8"},
      {"BEGIN:VCALENDAR\r\nX:ok\r\n\r\nX:\xC0\xAF\r\nEND:VCALENDAR\r\n", 4, "invalid UTF-8"},
      {"BEGIN:VCALENDAR\rX:ok\r \xED\xA0\x80\rEND:VCALENDAR\r", 3, "invalid UTF-8"},
      {"BEGIN:VCALENDAR\nEND:VCALENDAR\n\xFF", 3, "invalid UTF-8"},
      {"BEGIN:VCALENDAR\nX:\xF4\x90\x80\x80\nEND:VCALENDAR\n", 2, "invalid UTF-8"},  // above U+10FFFF
      {"BEGIN:VCALENDAR\nX:\xE0\x80\xAF\nEND:VCALENDAR\n", 2, "invalid UTF-8"},      // overlong
      {"BEGIN:VCALENDAR\nX:\xF0\x80\x80\xAF\nEND:VCALENDAR\n", 2, "invalid UTF-8"},  // overlong
      {"BEGIN:VCALENDAR\nX:\x80\nEND:VCALENDAR\n", 2, "invalid UTF-8"},              // stray continuation
      {"BEGIN:VCALENDAR\nX:abcdefghijklmnopqrstuvwxyz0123456789\xC3\xA9\xE2\x82", 2,
       "invalid UTF-8"},                                                                // cut at the end
      // The whole file is decoded first: a character split by a fold is
      // invalid, and bad bytes are found before any other fault.
      {"BEGIN:VCALENDAR\nX:caf\xC3\n \xA9\nEND:VCALENDAR\n", 2, "invalid UTF-8"},
      {"hello\nBEGIN:VEVENT\nX:\xFF\n", 3, "invalid UTF-8"},
      {"hello\nBEGIN:VCALENDAR\nEND:VCALENDAR\n", 1, "text before BEGIN:VCALENDAR"},
      {"  BEGIN:VCALENDAR\nEND:VCALENDAR\n", 1, "text before BEGIN:VCALENDAR"},
      {"X-WR-CALNAME:a\n", 1, "text before BEGIN:VCALENDAR"},
      {"BEGIN:VEVENT\nEND:VEVENT\n", 1, "component VEVENT outside VCALENDAR"},
      {"\nBEGIN:VCALENDAR\nEND:VCALENDAR\n\nBEGIN:VCALENDAR\nEND:VCALENDAR\n", 5, "a second VCALENDAR"},
      {"BEGIN:VCALENDAR\nBEGIN:VCALENDAR\nEND:VCALENDAR\nEND:VCALENDAR\n", 2, "a second VCALENDAR"},
      {"BEGIN:VCALENDAR\nEND:VCALENDAR\nX:1\r\nbegin:vcalendar\n", 4, "a second VCALENDAR"},
      {"END:VEVENT\n", 1, "END:VEVENT without BEGIN"},
      {"BEGIN:VCALENDAR\nBEGIN:VEVENT\nEND:VTODO\nEND:VCALENDAR\n", 3,
       "END:VTODO does not match BEGIN:VEVENT of line 2"},
      {"BEGIN:VCALENDAR\nBEGIN:VEVENT\nEND:VCALENDAR\n", 3,
       "END:VCALENDAR does not match BEGIN:VEVENT of line 2"},
      {"BEGIN:VCALENDAR\nX:1\nBEGIN:VEVENT\nUID:1\n", 4, "file ends inside VEVENT begun at line 3"},
      {"BEGIN:VCALENDAR\nX:1\n\n\n", 4, "file ends inside VCALENDAR begun at line 1"},
      {"BEGIN:VCALENDAR", 1, "file ends inside VCALENDAR begun at line 1"},
  };
  for (const auto& c : cases) {
    try {
      ical::parse_calendar(c.text);
      ADD_FAILURE() << "parsed: " << c.text;
    } catch (const ical::ParseError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_EQ(e.reason(), c.reason) << c.text;
      const std::string what = c.line ? "line " + std::to_string(c.line) + ": " + c.reason : c.reason;
      EXPECT_EQ(std::string(e.what()), what);
    }
  }
}

TEST(ParseCalendar, RefusesNestingBeyondTheLimitWithoutCrashing) {
  auto nested = [](int depth) {
    std::string s = "BEGIN:VCALENDAR\n";
    for (int i = 1; i < depth; ++i) s += "BEGIN:X\n";
    for (int i = 1; i < depth; ++i) s += "END:X\n";
    return s + "END:VCALENDAR\n";
  };
  EXPECT_NO_THROW(ical::parse_calendar(nested(100)));
  try {
    ical::parse_calendar(nested(101));
    ADD_FAILURE() << "parsed 101 levels";
  } catch (const ical::ParseError& e) {
    EXPECT_EQ(e.line(), 101);
    EXPECT_EQ(e.reason(), "components nested more than 100 deep");
  }
  // Deep enough to overflow the stack of a recursive writer or destructor.
  EXPECT_THROW(ical::parse_calendar(nested(1000000)), ical::ParseError);
}

TEST(ParseCalendar, NamesInMessagesAreShortenedAndMasked) {
  const std::string name(300, 'Q');
  try {
    ical::parse_calendar("BEGIN:" + name + "\n");
    ADD_FAILURE();
  } catch (const ical::ParseError& e) {
    EXPECT_EQ(e.reason(), "component " + std::string(40, 'Q') + "... outside VCALENDAR");
  }
  try {
    ical::parse_calendar(bytes("BEGIN:A\0\tB\n"));
    ADD_FAILURE();
  } catch (const ical::ParseError& e) {
    EXPECT_EQ(e.reason(), "component A??B outside VCALENDAR") << "control characters masked";
  }
}

}  // namespace

namespace {

// Valid text of every character width around the 8-byte blocks the UTF-8
// check passes at once, so a character is checked wherever it falls.
TEST(ParseCalendar, AcceptsValidUtf8AtEveryOffset) {
  const std::string chars[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF",
                               "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80"};
  for (const auto& ch : chars)
    for (int pad = 0; pad < 17; ++pad) {
      const std::string value = std::string(pad, 'a') + ch + std::string(20, 'b') + ch;
      const auto cal = ical::parse_calendar("BEGIN:VCALENDAR\nX:" + value + "\nEND:VCALENDAR\n");
      EXPECT_EQ(std::get<Property>(cal->items().at(0)).value(), value);
      // The same character cut short is refused at the same place.
      const std::string cut = std::string(pad, 'a') + ch.substr(0, ch.size() - 1) + "bbbbbbbbbbbb";
      EXPECT_THROW(ical::parse_calendar("BEGIN:VCALENDAR\nX:" + cut + "\nEND:VCALENDAR\n"),
                   ical::ParseError)
          << pad;
    }
}

}  // namespace

namespace {

// Properties view the text the tree keeps; these are the ways a part of a
// tree can outlive the rest (the sanitizer build catches a dangling view).
TEST(ParseCalendar, PartsOfATreeOutliveTheRestAndTheCallersText) {
  ComponentPtr event;
  Property copied("X", "", "");
  {
    std::string text =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nsummary;x=\"a:b\":Folded\r\n  text\r\nUID:1\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const ComponentPtr cal = ical::parse_calendar(std::move(text));
    event = cal->children("VEVENT").at(0);
    copied = *event->find("SUMMARY");
  }  // the root, and the string given to the parser, are gone
  const Property& summary = *event->find("SUMMARY");
  EXPECT_EQ(summary.name(), "SUMMARY");
  EXPECT_EQ(summary.params(), "x=\"a:b\"");
  EXPECT_EQ(summary.value(), "Folded text");
  EXPECT_EQ(summary.line(), "summary;x=\"a:b\":Folded text");
  EXPECT_EQ(copied, summary);
  EXPECT_EQ(copied.name(), "SUMMARY") << "a copy keeps the upper-cased name";
  event.reset();
  EXPECT_EQ(copied.value(), "Folded text") << "a copy owns its text";
  EXPECT_EQ(copied.param("X"), "a:b");
}

TEST(ParseCalendar, EditsBesideReadPropertiesKeepBothReadable) {
  auto cal = ical::parse_calendar(std::string(
      "BEGIN:VCALENDAR\nBEGIN:VEVENT\nA:1\nB:2\nBEGIN:VALARM\nC:3\nEND:VALARM\nEND:VEVENT\nEND:VCALENDAR\n"));
  const ComponentPtr event = cal->children("VEVENT").at(0);
  Component& ev = *event;
  // Adding and removing shift the read properties within their list.
  for (int i = 0; i < 20; ++i) ev.add(Property("N" + std::to_string(i), "", std::to_string(i)));
  ev.remove_all("A");
  cal.reset();
  ASSERT_NE(ev.find("B"), nullptr);
  EXPECT_EQ(ev.find("B")->value(), "2");
  EXPECT_EQ(ev.find("N19")->value(), "19");
  EXPECT_EQ(ev.children("VALARM").at(0)->find("C")->line(), "C:3");
}

}  // namespace
