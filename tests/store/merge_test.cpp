// The event-by-event merge of memory ("mine") with a file another program
// changed ("theirs"), over the text loaded ("base"): a table of small
// calendars, each written as its events in a short form.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ical/parse.h"
#include "ical/text.h"
#include "ical/write.h"
#include "store/merge.h"

using namespace mobrin;

namespace {

// "a=x" is the event with UID a and SUMMARY x; a calendar is "a=x b=y".
std::string event(const std::string& spec) {
  const auto eq = spec.find('=');
  return "BEGIN:VEVENT\r\nUID:" + spec.substr(0, eq) + "\r\nDTSTART;VALUE=DATE:20240105\r\nSUMMARY:" +
         spec.substr(eq + 1) + "\r\nEND:VEVENT\r\n";
}

std::string calendar(const std::string& specs, const std::string& head = "PRODID:base\r\n") {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + head;
  std::size_t start = 0;
  while (start < specs.size()) {
    std::size_t end = specs.find(' ', start);
    if (end == std::string::npos) end = specs.size();
    if (end > start) text += event(specs.substr(start, end - start));
    start = end + 1;
  }
  return text + "END:VCALENDAR\r\n";
}

// The merged calendar's events in the same short form, in file order.
std::string events_of(const ical::Component& cal) {
  std::string out;
  for (const auto& ev : cal.children("VEVENT")) {
    if (!out.empty()) out += ' ';
    out += std::string(ev->find("UID")->value()) + "=" + std::string(ev->find("SUMMARY")->value());
  }
  return out;
}

std::string kinds(const std::vector<MergeConflict>& conflicts) {
  std::string out;
  for (const auto& c : conflicts) {
    if (!out.empty()) out += ", ";
    out += c.summary + ": " + conflict_kind_text(c.kind);
  }
  return out;
}

TEST(Merge, OneSidedChangesTakeThatSideAndBothSidedOnesAreConflicts) {
  struct Case {
    const char* what;
    const char* base;
    const char* mine;
    const char* theirs;
    const char* merged;     // "" when conflicts stop the merge
    const char* conflicts;  // summaries and kinds
  } cases[] = {
      {"nothing changed", "a=1 b=2", "a=1 b=2", "a=1 b=2", "a=1 b=2", ""},
      {"edit here", "a=1 b=2", "a=X b=2", "a=1 b=2", "a=X b=2", ""},
      {"edit there", "a=1 b=2", "a=1 b=2", "a=1 b=Y", "a=1 b=Y", ""},
      {"edits of different events", "a=1 b=2", "a=X b=2", "a=1 b=Y", "a=X b=Y", ""},
      {"the same edit on both sides", "a=1", "a=X", "a=X", "a=X", ""},
      {"edit/edit", "a=1 b=2", "a=X b=2", "a=Y b=2", "", "X: changed here and in the file"},
      {"add here", "a=1", "a=1 n=new", "a=1", "a=1 n=new", ""},
      {"add there", "a=1", "a=1", "a=1 t=theirs", "a=1 t=theirs", ""},
      {"adds on both sides", "a=1", "a=1 n=new", "a=1 t=theirs", "a=1 t=theirs n=new", ""},
      {"add/add, same uid", "a=1", "a=1 n=mine", "a=1 n=theirs", "",
       "mine: added here and in the file, differently"},
      {"add/add, identical", "a=1", "a=1 n=same", "a=1 n=same", "a=1 n=same", ""},
      {"delete here", "a=1 b=2", "b=2", "a=1 b=2", "b=2", ""},
      {"delete there", "a=1 b=2", "a=1 b=2", "b=2", "b=2", ""},
      {"deleted on both sides", "a=1 b=2", "b=2", "b=2", "b=2", ""},
      {"edit here, delete there", "a=1 b=2", "a=X b=2", "b=2", "", "X: changed here, deleted in the file"},
      {"delete here, edit there", "a=1 b=2", "b=2", "a=Y b=2", "", "Y: deleted here, changed in the file"},
      {"everything deleted there", "a=1 b=2", "a=1 b=2 n=new", "", "n=new", ""},
  };
  for (const auto& c : cases) {
    const auto base = ical::parse_calendar(calendar(c.base));
    const auto mine = ical::parse_calendar(calendar(c.mine));
    const auto theirs = ical::parse_calendar(calendar(c.theirs));
    const MergeResult r = merge_calendars(*base, *mine, *theirs);
    EXPECT_EQ(kinds(r.conflicts), c.conflicts) << c.what;
    if (*c.merged) {
      ASSERT_TRUE(r.calendar) << c.what;
      EXPECT_EQ(events_of(*r.calendar), c.merged) << c.what;
    } else {
      EXPECT_FALSE(r.calendar) << c.what << ": a conflict without a choice gives no calendar";
    }
    // The inputs are only read.
    EXPECT_EQ(events_of(*theirs), events_of(*ical::parse_calendar(calendar(c.theirs)))) << c.what;
    EXPECT_EQ(events_of(*mine), events_of(*ical::parse_calendar(calendar(c.mine)))) << c.what;
  }
}

TEST(Merge, EachChoiceKeepsItsSide) {
  const auto base = ical::parse_calendar(calendar("a=1 b=2 c=3 d=4"));
  const auto mine = ical::parse_calendar(calendar("a=A b=B d=4 n=mine"));        // c deleted here
  const auto theirs = ical::parse_calendar(calendar("a=AA c=CC d=4 n=theirs"));  // b deleted there
  const MergeResult open = merge_calendars(*base, *mine, *theirs);
  ASSERT_EQ(open.conflicts.size(), 4u);
  std::map<std::string, MergeSide> all_mine, all_theirs, mixed;
  for (const auto& c : open.conflicts) {
    all_mine[c.key] = MergeSide::Mine;
    all_theirs[c.key] = MergeSide::Theirs;
  }
  // In the file's order, then mine's own: a (both), c (deleted here),
  // n (added on both), b (deleted there).
  mixed[open.conflicts[0].key] = MergeSide::Mine;
  mixed[open.conflicts[1].key] = MergeSide::Theirs;
  mixed[open.conflicts[2].key] = MergeSide::Mine;
  mixed[open.conflicts[3].key] = MergeSide::Theirs;
  struct Case {
    const std::map<std::string, MergeSide>* choices;
    const char* merged;
  } cases[] = {
      {&all_mine, "a=A d=4 n=mine b=B"},
      {&all_theirs, "a=AA c=CC d=4 n=theirs"},
      {&mixed, "a=A c=CC d=4 n=mine"},
  };
  for (const auto& c : cases) {
    const MergeResult r = merge_calendars(*base, *mine, *theirs, *c.choices);
    ASSERT_TRUE(r.calendar);
    EXPECT_EQ(events_of(*r.calendar), c.merged);
  }
  // A choice for only some conflicts settles nothing.
  std::map<std::string, MergeSide> some{{open.conflicts[0].key, MergeSide::Mine}};
  EXPECT_FALSE(merge_calendars(*base, *mine, *theirs, some).calendar);
}

// What the file holds besides events, and how another program wrote the
// same event, must neither be lost nor count as a change.
TEST(Merge, CalendarPartsComeFromTheFileAndRewritingIsNoChange) {
  const std::string base_text = calendar("a=1 b=2");
  // Theirs: new calendar properties, an unknown component, a trailer, the
  // event a refolded with other line ends and its properties reordered.
  const std::string theirs_text =
      "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:other program\nX-WR-CALNAME:Work\n"
      "BEGIN:VEVENT\nSUMMARY:1\nDTSTART;VALUE=DATE:2024\n 0105\nUID:a\nEND:VEVENT\n"
      "BEGIN:X-THING\nX-A:1\nEND:X-THING\n" + event("b=2") + "END:VCALENDAR\nX-COMMENT:cached\n";
  const auto base = ical::parse_calendar(base_text);
  const auto mine = ical::parse_calendar(calendar("a=MINE b=2 n=new"));
  const auto theirs = ical::parse_calendar(theirs_text);
  const MergeResult r = merge_calendars(*base, *mine, *theirs);
  ASSERT_TRUE(r.conflicts.empty()) << kinds(r.conflicts);
  ASSERT_TRUE(r.calendar);
  EXPECT_EQ(events_of(*r.calendar), "a=MINE b=2 n=new");
  const std::string out = ical::serialize(*r.calendar);
  for (const char* kept : {"PRODID:other program\r\n", "X-WR-CALNAME:Work\r\n", "BEGIN:X-THING\r\nX-A:1\r\n"})
    EXPECT_NE(out.find(kept), std::string::npos) << kept << " in\n" << out;
  EXPECT_TRUE(out.ends_with("END:VCALENDAR\r\nX-COMMENT:cached\n")) << out;
  EXPECT_EQ(out.find("PRODID:base"), std::string::npos);

  // Only refolded and reordered there, unchanged here: the file's form stays.
  const MergeResult same = merge_calendars(*base, *ical::parse_calendar(base_text), *theirs);
  ASSERT_TRUE(same.calendar);
  EXPECT_EQ(ical::serialize(*same.calendar), ical::serialize(*theirs));
}

TEST(Merge, RecurrenceInstancesAndEventsWithoutUidMatchApart) {
  auto text = [](const std::string& master, const std::string& moved, const std::string& bare) {
    return "BEGIN:VCALENDAR\r\n"
           "BEGIN:VEVENT\r\nUID:w\r\nDTSTART:20240105T100000\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:" + master +
           "\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:w\r\nRECURRENCE-ID:20240112T100000\r\nDTSTART:20240113T100000\r\n"
           "SUMMARY:" + moved + "\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240120\r\nSUMMARY:" + bare + "\r\nEND:VEVENT\r\n"
           "END:VCALENDAR\r\n";
  };
  const auto base = ical::parse_calendar(text("sync", "moved", "no uid"));
  const auto mine = ical::parse_calendar(text("sync (mine)", "moved", "no uid"));
  const auto theirs = ical::parse_calendar(text("sync", "moved (theirs)", "no uid"));
  const MergeResult r = merge_calendars(*base, *mine, *theirs);
  ASSERT_TRUE(r.conflicts.empty()) << kinds(r.conflicts);
  ASSERT_TRUE(r.calendar);
  EXPECT_EQ(ical::serialize(*r.calendar), text("sync (mine)", "moved (theirs)", "no uid"));
}

}  // namespace
