// The search itself over a table built in the test: Unicode lower-casing,
// blanks, the fields of each mode, the All join, empty text, and records
// changed in place between searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "find/event_search.h"
#include "base/unicode_case.h"
#include "find/find_ascii_nocase.h"

using namespace mobrin;

namespace {

// Runs EventSearcher over small tables held in memory, so no files or windows are needed.
// TableBuilder files each record under its date and hands the same shared record back, which lets
// a test edit or delete it between two searches. Where summaries are enough, found() turns the
// matches back into them; where counts, dates or duplicates matter, the tests read the matches
// directly. The ASCII scan is checked separately against lowering the text and then using an
// ordinary find.
struct TableBuilder {
  EventsTableMap table;
  int next = 0;
  // Uids run u1, u2 and so on, so two events on one day do not replace each other. The table and
  // the caller share one record: a field changed through the returned pointer changes in the table
  // too.
  EventDataPtr add(const Edate& date, std::string calendar, std::string summary,
                   std::string description = "", std::string category = "") {
    auto r = std::make_shared<EventData>();
    r->uid = "u" + std::to_string(++next);
    r->calendar = std::move(calendar);
    r->summary = std::move(summary);
    r->description = std::move(description);
    r->category = std::move(category);
    r->orderby = date;
    table[date].set(r->uid, r);
    return r;
  }
};

// Summaries of the matching events, as a set (the search order is the table's).
std::multiset<std::string> found(EventSearcher& s, const EventsTableMap& table,
                                 const std::string& text, FindMode mode) {
  std::multiset<std::string> out;
  for (const FindMatch& m : s.search(table, text, mode)) {
    // A match carries a date and a calendar but no uid, so this collects each event of that
    // calendar on that day. Two events sharing both would be reported even if only one matched, so
    // tests using this helper give such events different dates. The constructor takes month, day,
    // year; at() throws if the date is not in the table.
    const auto& day = table.at(Edate(m.month, m.day, m.year));
    for (const auto& [uid, r] : day)
      if (r->calendar == m.calendar) out.insert(r->summary);
  }
  return out;
}

TEST(FindAsciiNocase, AgreesWithLowerThenFind) {
  // Long texts exercise the sixteen-at-a-time scan and its tail.
  const std::string filler = "The quick brown Fox jumps over the lazy dog, AGAIN and again. ";
  // The filler is 62 bytes, so five copies put the long needle at offset 310, well past the first
  // blocks. Needles such as "again. t" and "haystackthe" match only across the seam between two
  // pieces.
  std::string hay;
  for (int i = 0; i < 5; ++i) hay += filler;
  hay += "Needle-In-HAYSTACK";
  hay += filler;
  const std::string lowered = unicode_lower(hay);
  for (std::string needle : {"needle-in-haystack", "n", "k", "again. t", "fox", "x",
                             "dog, again and again. the", "missing", "haystackthe", "e-i",
                             "again. \n"}) {
    // The needles must be lower case already, since the reference find compares them with lowered
    // text. For absent ones both sides give npos.
    EXPECT_EQ(find_ascii_nocase(hay, needle), lowered.find(needle)) << needle;
  }
  EXPECT_EQ(find_ascii_nocase("ab", "abc"), std::string_view::npos);
  // An empty needle matches at offset 0, even in an empty text.
  EXPECT_EQ(find_ascii_nocase("", ""), 0u);
  EXPECT_EQ(find_ascii_nocase("ABC", "c"), 2u);
  // A match may end in the very last byte.
  EXPECT_EQ(find_ascii_nocase(std::string(40, 'a') + "XY", "xy"), 40u);
}

TEST(EventSearch, IgnoresCaseWithUnicodeLowerCasing) {
  TableBuilder t;
  t.add({3, 1, 2025}, "a.ics", "École d'été");
  t.add({3, 2, 2025}, "a.ics", "Große Straße");
  t.add({3, 3, 2025}, "a.ics", "ΟΔΟΣ ΑΘΗΝΩΝ");
  t.add({3, 4, 2025}, "a.ics", "Meeting with Bob");
  // The literal is split because a hex escape takes in every hex digit that follows: the "e" of
  // "elvin" would otherwise become part of the last byte.
  t.add({3, 5, 2025}, "a.ics", "\xE2\x84\xAA" "elvin scale");
  t.add({3, 6, 2025}, "a.ics", "ÇİĞ");  // İ lowers to i and a combining dot
  EventSearcher s;
  struct Case {
    const char* text;
    std::multiset<std::string> expect;
  } cases[] = {
      {"ÉCOLE", {"École d'été"}},
      {"été", {"École d'été"}},
      {"ÉTÉ", {"École d'été"}},
      {"straße", {"Große Straße"}},
      {"STRAẞE", {"Große Straße"}},
      {"GROẞE", {"Große Straße"}},
      {"οδος", {"ΟΔΟΣ ΑΘΗΝΩΝ"}},           // final sigma on both sides
      {"Οδός", {}},                        // an accent is not a case
      {"ΟΣ ΑΘ", {"ΟΔΟΣ ΑΘΗΝΩΝ"}},
      {"MEETING", {"Meeting with Bob"}},
      {"mEeTiNg WITH", {"Meeting with Bob"}},
      {"kelvin", {"\xE2\x84\xAA" "elvin scale"}},
      {"i", {"Meeting with Bob", "\xE2\x84\xAA" "elvin scale", "ÇİĞ"}},
      {"çi", {"ÇİĞ"}},
      {"ecole", {}},
  };
  // One searcher serves all the cases, so texts kept from an earlier needle must not disturb a
  // later one.
  for (const Case& c : cases)
    EXPECT_EQ(found(s, t.table, c.text, FindMode::Summary), c.expect) << c.text;
}

TEST(EventSearch, BlanksCountAndNothingIsTrimmed) {
  TableBuilder t;
  t.add({1, 1, 2025}, "a.ics", "Team lunch");
  t.add({1, 2, 2025}, "a.ics", "lunch with Ann");
  t.add({1, 3, 2025}, "a.ics", " lunch");
  EventSearcher s;
  // Only "lunch with Ann" has a blank after the word; the other two summaries end with it.
  EXPECT_EQ(found(s, t.table, "lunch ", FindMode::Summary),
            std::multiset<std::string>{"lunch with Ann"});
  EXPECT_EQ(found(s, t.table, " lunch", FindMode::Summary),
            (std::multiset<std::string>{"Team lunch", " lunch"}));
  // Two blanks do not match one: runs of blanks are not collapsed.
  EXPECT_EQ(found(s, t.table, "  lunch", FindMode::Summary), std::multiset<std::string>{});
}

TEST(EventSearch, EachModeSearchesItsOwnField) {
  TableBuilder t;
  t.add({5, 1, 2025}, "work.ics", "Standup", "Daily sync in room Alpha", "meetings");
  t.add({5, 2, 2025}, "home.ics", "Alpha launch", "", "");
  t.add({5, 3, 2025}, "home.ics", "Dentist", "bring card", "health");
  EventSearcher s;
  struct Case {
    const char* text;
    FindMode mode;
    std::multiset<std::string> expect;
  } cases[] = {
      {"alpha", FindMode::Summary, {"Alpha launch"}},
      {"alpha", FindMode::Description, {"Standup"}},
      {"alpha", FindMode::All, {"Standup", "Alpha launch"}},
      {"HEALTH", FindMode::Category, {"Dentist"}},
      {"health", FindMode::Summary, {}},
      {"work", FindMode::Calendar, {"Standup"}},
      {".ICS", FindMode::Calendar, {"Standup", "Alpha launch", "Dentist"}},
      {"home.ics", FindMode::All, {"Alpha launch", "Dentist"}},
      {"ics", FindMode::Summary, {}},
  };
  // The same word gives different results by mode: "alpha" is in one event's summary and in
  // another's description, so only All returns both.
  for (const Case& c : cases)
    EXPECT_EQ(found(s, t.table, c.text, c.mode), c.expect)
        << c.text << " in " << find_mode_name(c.mode);
}

TEST(EventSearch, EmptyTextMatchesEveryEventInEveryMode) {
  TableBuilder t;
  t.add({5, 1, 2025}, "work.ics", "One", "", "");  // no category, no description
  t.add({5, 1, 2025}, "work.ics", "Two", "d", "c");
  t.add({6, 9, 1999}, "home.ics", "", "", "");
  EventSearcher s;
  for (const char* name : FIND_MODE_NAMES) {
    const FindMode mode = *find_mode_from_name(name);
    // The matches are counted directly, because found() would report the two events of 1 May twice
    // each.
    EXPECT_EQ(s.search(t.table, "", mode).size(), 3u) << name;
  }
}

TEST(EventSearch, AllJoinsFieldsWithNewlinesOnly) {
  TableBuilder t;
  t.add({2, 1, 2025}, "cal.ics", "abc", "DEF", "ghi");
  EventSearcher s;
  // The searched text here is "abc\ndef\nghi\ncal.ics". A needle may run across fields only by
  // containing the newline between them, and there is none before the first field or after the
  // last.
  struct Case {
    const char* text;
    bool hit;
  } cases[] = {
      {"cd", false},    {"c d", false},          {"c\nd", true},
      {"C\nDEF\nG", true}, {"ghi\ncal.ics", true}, {"abc\ndef\nghi\ncal.ics", true},
      {"ics\n", false}, {"\nabc", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.search(t.table, c.text, FindMode::All).size(), c.hit ? 1u : 0u) << c.text;
}

TEST(EventSearch, OneMatchPerEventWithTheDateItIsFiledUnder) {
  TableBuilder t;
  t.add({7, 4, 1999}, "a.ics", "Party");
  t.add({7, 4, 1999}, "a.ics", "Party again");
  t.add({12, 31, 812}, "b.ics", "Old party");
  EventSearcher s;
  auto matches = s.search(t.table, "party", FindMode::Summary);
  // Search order is the table's, so the matches are sorted first. The year is compared before the
  // month, which puts December 812 ahead of July 1999.
  std::sort(matches.begin(), matches.end());
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[0], (FindMatch{812, 12, 31, "b.ics"}));
  EXPECT_EQ(matches[1], (FindMatch{1999, 7, 4, "a.ics"}));
  // Two events on one day in one calendar give two equal matches; they are not merged.
  EXPECT_EQ(matches[2], (FindMatch{1999, 7, 4, "a.ics"}));
}

TEST(EventSearch, RecordsChangedInPlaceAreFoundAsTheyNowStand) {
  TableBuilder t;
  auto summer = t.add({8, 1, 2025}, "a.ics", "Fête d'été", "Ω party");
  auto plain = t.add({8, 2, 2025}, "a.ics", "Plain text");
  EventSearcher s;
  // First searches keep the lowered non-ASCII texts.
  EXPECT_EQ(s.search(t.table, "ÉTÉ", FindMode::Summary).size(), 1u);
  EXPECT_EQ(s.search(t.table, "ω", FindMode::All).size(), 1u);
  EXPECT_GE(s.cached_records(), 1u);

  // The pointer and uid stay the same, so a searcher that recognised a record by either alone
  // would go on matching its old lowered text.
  summer->summary = "Hiver à Noël";  // edited in place, same record
  summer->description = "none";
  EXPECT_EQ(s.search(t.table, "ÉTÉ", FindMode::Summary).size(), 0u);
  EXPECT_EQ(s.search(t.table, "ω", FindMode::All).size(), 0u);
  EXPECT_EQ(s.search(t.table, "NOËL", FindMode::Summary).size(), 1u);

  plain->summary = "Plain ÉTÉ";  // an ASCII text that became non-ASCII
  EXPECT_EQ(s.search(t.table, "été", FindMode::Summary).size(), 1u);
  // A change of case alone is seen too.
  summer->summary = "HIVER À NOËL";
  EXPECT_EQ(s.search(t.table, "hiver à noël", FindMode::Summary).size(), 1u);

  // Deleted: gone from the table, so not found even while the record lives.
  t.table.at({8, 1, 2025}).erase(summer->uid);
  EXPECT_EQ(s.search(t.table, "noël", FindMode::All).size(), 0u);
  // Added: found at once.
  t.add({8, 3, 2025}, "a.ics", "Nouvel An à Noël");
  EXPECT_EQ(s.search(t.table, "NOËL", FindMode::All).size(), 1u);
}

TEST(EventSearch, KeptTextsOfDeadRecordsAreDropped) {
  TableBuilder t;
  EventSearcher s;
  // The returned pointers are discarded, leaving the table as the only owner. The remainder keeps
  // the days within 1 to 28.
  for (int i = 0; i < 200; ++i) t.add({1, 1 + i % 28, 2025}, "a.ics", "Élan " + std::to_string(i));
  // A non-ASCII needle lowers every non-ASCII field (an ASCII one need not).
  EXPECT_EQ(s.search(t.table, "zzé", FindMode::Summary).size(), 0u);
  // Texts are kept for records that did not match as well.
  EXPECT_EQ(s.cached_records(), 200u);
  t.table.clear();  // every record dies with the table
  t.add({1, 1, 2025}, "a.ics", "Élan");
  EXPECT_EQ(s.search(t.table, "élan", FindMode::Summary).size(), 1u);
  // The search after the clear must drop the 200 dead entries, leaving at most the one live
  // record.
  EXPECT_LE(s.cached_records(), 1u);
}

TEST(EventSearch, ModeNamesRoundTrip) {
  for (const char* name : FIND_MODE_NAMES) {
    auto mode = find_mode_from_name(name);
    ASSERT_TRUE(mode) << name;
    EXPECT_STREQ(find_mode_name(*mode), name);
  }
  // Names are matched with their case: "All" is a mode, "all" is not.
  EXPECT_FALSE(find_mode_from_name("all"));
}

}  // namespace
