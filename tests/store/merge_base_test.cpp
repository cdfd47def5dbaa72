// The base of a merge read only where it differs from the file: its events
// must be, one for one and in order, what a full read of it gives, whatever
// the two texts share (folds, line ends, a calendar that ends early).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ical/parse.h"
#include "ical/write.h"
#include "store/merge_base.h"
#include "merge_texts.h"

using namespace mobrin;

namespace {

std::vector<ical::ComponentPtr> events(const ical::Component& cal) { return cal.children("VEVENT"); }

// parse_for_merge against full reads; true when it read the base in part.
bool check_against_full_reads(const std::string& base, const std::string& theirs, const std::string& what) {
  ical::ComponentPtr full_base;
  try {
    full_base = ical::parse_calendar(base);
  } catch (const ical::ParseError&) {
    return false;  // a base that never loaded is no base
  }
  ical::ComponentPtr full_theirs;
  try {
    full_theirs = ical::parse_calendar(theirs);
  } catch (const ical::ParseError&) {
    EXPECT_THROW(parse_for_merge(base, theirs), ical::ParseError) << what;
    return false;
  }
  const MergeInputs in = parse_for_merge(base, theirs);
  EXPECT_TRUE(ical::same_tree(*in.theirs, *full_theirs)) << what;
  const auto got = events(*in.base);
  const auto want = events(*full_base);
  EXPECT_EQ(got.size(), want.size()) << what << "\n--- base\n" << base << "--- theirs\n" << theirs;
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    EXPECT_TRUE(ical::same_tree(*got[i], *want[i]))
        << what << ": event " << i << "\n" << ical::serialize(*got[i]) << "vs\n" << ical::serialize(*want[i]);
  return in.partial;
}

using mergetext::calendar;
using mergetext::event;
using mergetext::replaced;

TEST(MergeBase, EventsAreThoseOfAFullReadForEachKindOfChange) {
  const std::string base = calendar(30);
  struct Case {
    const char* what;
    std::string theirs;
    bool partial;  // the change leaves room to read the base in part
  } cases[] = {
      {"an event edited in the middle", replaced(base, "SUMMARY:event 15\r\n", "SUMMARY:moved\r\n"), true},
      {"the first event edited", replaced(base, "SUMMARY:event 0\r\n", "SUMMARY:first\r\n"), true},
      {"the last event edited", replaced(base, "SUMMARY:event 29\r\n", "SUMMARY:last\r\n"), true},
      {"an event deleted", replaced(base, event(10), ""), true},
      {"an event added in the middle", replaced(base, event(12), event(12) + event(99)), true},
      {"an event added at the end", replaced(base, "END:VCALENDAR", event(99) + "END:VCALENDAR"), true},
      {"the calendar's own lines changed", replaced(base, "PRODID:base", "PRODID:other"), true},
      {"a trailer added", base + "X-AFTER:1\r\n", true},
      {"an event refolded", replaced(base, "folded at some\r\n  point", "folded at some point"), true},
      {"an edit at each end", replaced(replaced(base, "event 1\r\n", "one\r\n"), "event 28\r\n", "x\r\n"), true},
      {"an event repeated", replaced(base, event(7), event(7) + event(7)), true},
      {"line ends changed throughout", [&] {
         std::string t;
         for (char c : base)
           if (c != '\r') t += c;
         return t;
       }(), false},
  };
  for (const auto& c : cases) {
    const bool partial = check_against_full_reads(base, c.theirs, c.what);
    if (c.partial) {
      EXPECT_TRUE(partial) << c.what << ": read in full";
    }
    // The same change seen the other way round.
    check_against_full_reads(c.theirs, base, std::string(c.what) + ", reversed");
  }
}

// Where the texts part, a fold, a line end or a BEGIN of one side must not
// be read as the other's: random edits of lines, each checked both ways.
TEST(MergeBase, RandomEditsNeverChangeWhatTheBaseHolds) {
  mergetext::Random next(12345);
  const std::vector<std::string> inserts = {
      " continued\r\n", "\t", "\r\n", "\n", "\r", "END:VEVENT\r\n", "BEGIN:VEVENT\r\n", "END:VCALENDAR\r\n",
      "X-NEW:1\r\n", "begin:vevent\r\nUID:ev3\r\nDTSTART:20240101\r\nend:vevent\r\n", event(5), "UID:ev9\r\n",
      "BEGIN:VCALENDAR\r\n", "X-A:\xC3", "\xA9\r\n"};
  const std::string base = calendar(12);
  int partial = 0, checked = 0;
  for (int round = 0; round < 600; ++round) {
    std::string theirs = base;
    for (int edits = 1 + static_cast<int>(next(3)); edits > 0; --edits) {
      std::size_t at = next(theirs.size() + 1);
      // Half of the edits at a line's start, where lines and components part.
      if (next(2) == 0) at = std::min(theirs.find('\n', at) + 1, theirs.size());
      switch (next(3)) {
        case 0: theirs.insert(at, inserts[next(inserts.size())]); break;
        case 1: theirs.erase(at, next(40)); break;
        default: if (at < theirs.size()) theirs[at] = " \r\nAZaz:;"[next(9)]; break;
      }
    }
    const std::string what = "round " + std::to_string(round);
    partial += check_against_full_reads(base, theirs, what);
    partial += check_against_full_reads(theirs, base, what + ", reversed");
    checked += 2;
    if (testing::Test::HasFailure()) break;  // one failure's texts are enough to read
  }
  // Most edits leave shared parts to cut at; the fast path must be tried.
  EXPECT_GT(partial, checked / 4) << partial << " of " << checked;
}

}  // namespace
