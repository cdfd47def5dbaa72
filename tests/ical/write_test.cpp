// Folding, writing a tree back, and the edits the store makes on a tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ical/parse.h"
#include "ical/write.h"

namespace {

using ical::Component;
using ical::ComponentPtr;
using ical::Property;

// Checks the way from a component tree to text: folding one line, serializing a tree whole or in
// pieces, and editing a tree before it is written. Trees are parsed from text or built by hand;
// the output is compared byte for byte, or parsed again and compared with same_tree. For long
// lines of mixed character widths, expect_sound_fold undoes the fold and checks the pieces, with
// char_length telling whether the next character would still have fitted.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Expects the first byte of a character: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. A continuation
// byte would also give 2 and is not detected here.
std::size_t char_length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

// Checks a folded line against the rules, and that it folds only where the
// next character would not fit.
void expect_sound_fold(const std::string& line, const std::string& sep) {
  const std::string folded = ical::fold_line(line, sep);
  // Counts what the separator puts at the start of a continuation line, since that uses up part of
  // the 75 octets. For CR LF and a space it is 3 - 1 - 1 = 1.
  const std::size_t indent = sep.size() - sep.find_last_of("\r\n") - 1;
  std::vector<std::string> physical;
  std::size_t start = 0;
  // Cuts the result back into physical lines. The input must not contain the separator itself, or
  // that place would be taken for a fold.
  for (std::size_t at; (at = folded.find(sep, start)) != std::string::npos; start = at + sep.size())
    physical.push_back(folded.substr(start, at - start));
  physical.push_back(folded.substr(start));
  std::string joined;
  for (std::size_t i = 0; i < physical.size(); ++i) {
    const std::size_t octets = physical[i].size() + (i ? indent : 0);
    EXPECT_LE(octets, 75u) << "line " << i << " of " << line;
    // Stops the check here because the next line reads the first byte of the piece. An empty input
    // line would fail at this point too.
    ASSERT_FALSE(physical[i].empty()) << line;
    EXPECT_NE(static_cast<unsigned char>(physical[i][0]) & 0xC0, 0x80) << "cut inside a character";
    if (i + 1 < physical.size()) {
      const std::size_t next = char_length(static_cast<unsigned char>(physical[i + 1][0]));
      // After 73 octets a 3-byte character would reach 76, so the fold is due; after 72 it would
      // end at 75 and has to stay on the line.
      EXPECT_GT(octets + next, 75u) << "folded early, line " << i << " of " << line;
    }
    joined += physical[i];
  }
  EXPECT_EQ(joined, line);
}

TEST(FoldLine, ShortLinesAreLeftAlone) {
  const std::string l75 = "SUMMARY:" + std::string(67, 'a');
  ASSERT_EQ(l75.size(), 75u);
  EXPECT_EQ(ical::fold_line(l75), l75);
  EXPECT_EQ(ical::fold_line(""), "");
}

TEST(FoldLine, FoldsAt75OctetsCountingTheSpace) {
  const std::string l76 = std::string(75, 'a') + "b";
  EXPECT_EQ(ical::fold_line(l76), std::string(75, 'a') + "\r\n b");
  // The first line takes 75 octets, the second only 74 because its leading space counts, so octet
  // 150 goes to a third line.
  const std::string l150 = std::string(75, 'a') + std::string(74, 'b') + "c";
  EXPECT_EQ(ical::fold_line(l150), std::string(75, 'a') + "\r\n " + std::string(74, 'b') + "\r\n c");
  EXPECT_EQ(ical::fold_line(l76, "\n "), std::string(75, 'a') + "\n b");
}

TEST(FoldLine, NeverCutsInsideACharacter) {
  // A 3-byte character whose bytes would straddle octet 75 moves whole.
  const std::string euro = "\xE2\x82\xAC";
  const std::string l = std::string(73, 'a') + euro + "z";
  EXPECT_EQ(ical::fold_line(l), std::string(73, 'a') + "\r\n " + euro + "z");
  // Exactly filling 75 octets keeps the character on the first line.
  const std::string fits = std::string(72, 'a') + euro + "z";
  EXPECT_EQ(ical::fold_line(fits), std::string(72, 'a') + euro + "\r\n z");

  const std::string emoji = "\xF0\x9F\x98\x80";
  // The three SUMMARY lines start with 8, 9 and 10 octets, so their 4-byte characters fill the
  // first line to 72, 73 and 74 octets, and the next one never fits.
  const std::string lines[] = {
      "SUMMARY:" + repeat(emoji, 60),
      "SUMMARY:x" + repeat(emoji, 60),
      "SUMMARY:xy" + repeat(emoji, 60),
      "DESCRIPTION:" + repeat(euro, 100),
      "DESCRIPTION:a" + repeat(euro, 100),
      "X:" + repeat("\xC3\xA9", 200),
      "X:" + repeat("a\xC3\xA9" + euro + emoji, 40),
      std::string(500, 'q'),
  };
  for (const auto& line : lines)
    for (const std::string sep : {"\r\n ", "\n ", "\r\n\t"}) expect_sound_fold(line, sep);
}

TEST(FoldLine, RefusesASeparatorThatLeavesNoRoom) {
  // With 72 spaces of indent a continuation line has 75 - 72 = 3 octets left, too few for a 4-byte
  // character. The separator is refused even though x needs no fold.
  EXPECT_THROW(ical::fold_line("x", "\n" + std::string(72, ' ')), std::invalid_argument);
}

TEST(Serialize, WritesReadLinesAsReadWithCrLf) {
  const char* text =
      "begin:vcalendar\n"
      "VERSION:2.0\n"
      "x-Lower;a=\"B:c\":v\n"
      "BEGIN:VEVENT\n"
      "Meeting ID: 42\n"
      "SUMMARY:caf\xC3\xA9\n"
      "END:VEVENT\n"
      "END:VCALENDAR\n";
  const auto cal = ical::parse_calendar(text);
  EXPECT_EQ(ical::serialize(*cal),
            "begin:vcalendar\r\n"
            "VERSION:2.0\r\n"
            "x-Lower;a=\"B:c\":v\r\n"
            "BEGIN:VEVENT\r\n"
            "Meeting ID: 42\r\n"
            "SUMMARY:caf\xC3\xA9\r\n"
            "END:VEVENT\r\n"
            "END:VCALENDAR\r\n");
}

TEST(Serialize, RefoldsLongLinesAndReadsBackTheSameTree) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  // One round is 10 octets. After the 24 octets of name and parameter, the folds fall at octets
  // 51, 125 and 199 of the value. Octet 199 is a space, so that physical line starts with two
  // spaces and unfolding must remove just one.
  const std::string long_value = repeat("word " + emoji + " ", 40);
  const std::string text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDESCRIPTION;LANGUAGE=en:" +
                           long_value + "\r\nX-" + std::string(100, 'N') + ":v\r\nEND:VEVENT\r\n" +
                           "END:VCALENDAR\r\n";
  const auto cal = ical::parse_calendar(text);
  const std::string out = ical::serialize(*cal);
  EXPECT_NE(out, text) << "long lines are folded";
  const auto again = ical::parse_calendar(out);
  EXPECT_TRUE(ical::same_tree(*cal, *again));
  EXPECT_EQ(std::get<ComponentPtr>(again->items()[0])->find("DESCRIPTION")->value(), long_value);
  // Writing the reread tree gives the same bytes, so repeated saves do not move the folds.
  EXPECT_EQ(ical::serialize(*again), out);
}

TEST(Serialize, WritesAMadeTree) {
  auto cal = std::make_shared<Component>("VCALENDAR");
  cal->add(Property("VERSION", "", "2.0"));
  // A made component is written with its name in upper case, whereas a parsed one keeps its BEGIN
  // and END lines as read.
  auto ev = std::make_shared<Component>("vevent");
  ev->add(Property("UID", "", "u1"));
  ev->add(Property("DTSTART", "VALUE=DATE", "20240115"));
  cal->add_child(ev);
  EXPECT_EQ(ical::serialize(*cal),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:u1\r\n"
            "DTSTART;VALUE=DATE:20240115\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

TEST(ComponentEdit, AddGoesAfterTheLastPropertyBeforeFollowingChildren) {
  const auto cal = ical::parse_calendar(
      "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:1\nSUMMARY:old\nBEGIN:VALARM\nACTION:AUDIO\n"
      "END:VALARM\nEND:VEVENT\nEND:VCALENDAR\n");
  Component& ev = *cal->children("VEVENT").at(0);
  // Removing and then adding replaces a property. UID is then the last property left, so the new
  // SUMMARY goes after it and not behind the VALARM.
  ev.remove_all("summary");
  ev.add(Property("SUMMARY", "", "new"));
  ev.add(Property("CATEGORIES", "", "a\\,b"));
  EXPECT_EQ(ical::serialize(*cal),
            "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:1\r\nSUMMARY:new\r\nCATEGORIES:a\\,b\r\n"
            "BEGIN:VALARM\r\nACTION:AUDIO\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  // With no property yet, a property goes first.
  Component empty("VTODO");
  empty.add_child(std::make_shared<Component>("VALARM"));
  empty.add(Property("UID", "", "2"));
  ASSERT_EQ(empty.items().size(), 2u);
  EXPECT_TRUE(std::holds_alternative<Property>(empty.items()[0]));
}

TEST(ComponentEdit, FindRemoveAndChildren) {
  const auto cal = ical::parse_calendar(
      "BEGIN:VCALENDAR\nBEGIN:VEVENT\nCATEGORIES:a\nX:1\ncategories:b\nEND:VEVENT\n"
      "BEGIN:VTODO\nEND:VTODO\nBEGIN:VEVENT\nEND:VEVENT\nEND:VCALENDAR\n");
  const auto events = cal->children("VEVENT");
  ASSERT_EQ(events.size(), 2u);
  Component& ev = *events[0];
  // Matching ignores case and keeps file order, so categories:b is found as the second entry, past
  // the X between them.
  const auto cats = ev.find_all("CATEGORIES");
  ASSERT_EQ(cats.size(), 2u);
  EXPECT_EQ(cats[1]->value(), "b");
  EXPECT_TRUE(ev.has("Categories"));
  ev.remove_all("CATEGORIES");
  EXPECT_FALSE(ev.has("CATEGORIES"));
  EXPECT_EQ(ev.items().size(), 1u);
  ev.remove_all("NOTHING");
  EXPECT_EQ(ev.items().size(), 1u);

  EXPECT_TRUE(cal->has_child("vtodo"));
  EXPECT_FALSE(cal->has_child("VJOURNAL"));
  // Removal goes by the address of the component, not by its name or content. The events list
  // still holds the removed component, so its pointer can be used again in the next call.
  EXPECT_TRUE(cal->remove_child(events[1].get()));
  EXPECT_FALSE(cal->remove_child(events[1].get())) << "already gone";
  Component stranger("VEVENT");
  EXPECT_FALSE(cal->remove_child(&stranger));
  EXPECT_EQ(cal->children("VEVENT").size(), 1u);
  // A removed component stays whole for whoever still holds it.
  EXPECT_EQ(events[1]->name(), "VEVENT");
}

TEST(ComponentEdit, SameTreeSeesEveryDifference) {
  const char* base = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:1\nEND:VEVENT\nEND:VCALENDAR\n";
  const auto a = ical::parse_calendar(base);
  EXPECT_TRUE(ical::same_tree(*a, *ical::parse_calendar(base)));
  // These differ from the base in value, parameters, component name, extra property or order. The
  // uid and end:VEVENT texts differ only in letter case, which counts because lines are compared
  // as written.
  const char* others[] = {
      "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:2\nEND:VEVENT\nEND:VCALENDAR\n",
      "BEGIN:VCALENDAR\nBEGIN:VEVENT\nuid:1\nEND:VEVENT\nEND:VCALENDAR\n",
      "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID;X=1:1\nEND:VEVENT\nEND:VCALENDAR\n",
      "BEGIN:VCALENDAR\nBEGIN:VTODO\nUID:1\nEND:VTODO\nEND:VCALENDAR\n",
      "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:1\nEND:VEVENT\nX:1\nEND:VCALENDAR\n",
      "BEGIN:VCALENDAR\nBEGIN:VEVENT\nEND:VEVENT\nUID:1\nEND:VCALENDAR\n",
      "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:1\nend:VEVENT\nEND:VCALENDAR\n",
  };
  for (const char* other : others)
    EXPECT_FALSE(ical::same_tree(*a, *ical::parse_calendar(other))) << other;
}

}  // namespace

namespace {

// Saving hands the text over in pieces; whatever the piece size, the pieces
// join to exactly what serialize gives, and each ends at a line end.
TEST(SerializeInChunks, PiecesJoinToTheWholeText) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  for (int i = 0; i < 200; ++i)
    text += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "\r\nDESCRIPTION:" + repeat("été ", 40) +
            "\r\nEND:VEVENT\r\n";
  text += "END:VCALENDAR\r\n";
  const auto cal = ical::parse_calendar(text);
  const std::string whole = ical::serialize(*cal);
  // Size 1 is shorter than any line, yet a piece must still end in CR LF, so the size is no upper
  // limit for a piece.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{100}, std::size_t{4096}, std::size_t{1} << 20}) {
    std::string joined;
    std::size_t pieces = 0;
    ical::serialize_in_chunks(
        *cal,
        [&](std::string_view piece) {
          ++pieces;
          EXPECT_TRUE(piece.ends_with("\r\n")) << chunk;
          joined += piece;
        },
        chunk);
    EXPECT_EQ(joined, whole) << chunk;
    // The 200 descriptions alone hold 200 * 240 = 48000 octets, so sizes up to 4096 must give
    // several pieces. At 1 MiB the whole text may come as one.
    if (chunk <= 4096) {
      EXPECT_GT(pieces, 1u) << chunk;
    }
  }
}

}  // namespace
