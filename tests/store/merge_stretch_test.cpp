// The merge of a file changed in one stretch, read from that stretch
// alone: wherever it answers, it must give what the merge of the whole
// calendars gives, and the tables it files must be those a whole install
// files.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ical/parse.h"
#include "ical/write.h"
#include "store/calendar_layout.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/record_filing.h"
#include "store/merge.h"
#include "store/merge_stretch.h"
#include "store/store_startup.h"
#include "store/tables.h"
#include "merge_texts.h"
#include "store_fixture.h"

using namespace mobrin;

namespace {

using mergetext::replaced;

// A few events share each day.
std::string event(int n, const std::string& summary = "", int day = 0) {
  // Day 0 stands for the event's usual day, n % 5 + 1: event 7 falls on day 3 and event 5 on day
  // 1. Usual days thus run from 1 to 5.
  return mergetext::event(n, summary, day == 0 ? n % 5 + 1 : day);
}

// The tests find an event in this text by searching for what event(n) returns, so both must spell
// an event alike, its day included.
std::string calendar(int count) { return mergetext::calendar(count, "PRODID:base\r\n", 5); }

// One line for each conflict in list order, so comparing two of these strings checks the order of
// the conflicts as well as their fields.
std::string conflicts_text(const std::vector<MergeConflict>& conflicts) {
  std::string out;
  for (const auto& c : conflicts)
    out += c.key + "|" + conflict_kind_text(c.kind) + "|" + c.summary + "|" + c.date + "\n";
  return out;
}

// The parser is given a whole calendar, so the lone event is wrapped in one and then taken out
// again.
ical::ComponentPtr parsed_event(const std::string& text) {
  return ical::parse_calendar("BEGIN:VCALENDAR\r\n" + text + "END:VCALENDAR\r\n")->children("VEVENT")[0];
}

using mergetext::Random;

// Memory's edits, as the program makes them: a summary changed in place,
// an event deleted, one added at the end.
void edit_memory(ical::Component& mine, Random& next) {
  // Zero to two edits, so in some rounds memory still equals the base and only the file has
  // changed.
  for (int edits = static_cast<int>(next(3)); edits > 0; --edits) {
    // Fetched again for each edit, because the one before may have removed or added an event.
    const auto events = mine.children("VEVENT");
    if (events.empty()) break;
    // Both sides edit among the first ten events, so they meet often.
    const ical::ComponentPtr& ev = events[next(std::min<std::size_t>(events.size(), 10))];
    switch (next(3)) {
      case 0: replace_vevent_property(*ev, "SUMMARY", "mine " + std::to_string(next(100))); break;
      case 1: mine.remove_child(ev.get()); break;
      // Added events are numbered 100 to 149, apart from the base's own and from the 200s and 300s
      // that edit_file adds, so the additions of the two sides do not share a key.
      default: mine.add_child(parsed_event(event(100 + static_cast<int>(next(50)))));
    }
  }
}

// Another program's edits: whole events changed, added, deleted or moved,
// and, now and then, bytes anywhere.
std::string edit_file(std::string text, Random& next) {
  for (int edits = 1 + static_cast<int>(next(2)); edits > 0; --edits) {
    const int n = static_cast<int>(next(12));
    const std::string old = event(n);
    // An earlier edit may have changed or removed this event, and then its original text is no
    // longer there to replace.
    if (text.find(old) == std::string::npos) continue;
    switch (next(7)) {
      case 0: text = replaced(text, old, event(n, "theirs " + std::to_string(next(100)))); break;
      case 1: text = replaced(text, old, ""); break;
      case 2: text = replaced(text, old, old + event(200 + static_cast<int>(next(50)))); break;
      // Day 9 lies outside the usual days 1 to 5, so the move does change the date.
      case 3: text = replaced(text, old, event(n, "", 9)); break;  // moved to another day
      case 4: text = replaced(text, "END:VCALENDAR", event(300 + static_cast<int>(next(50))) + "END:VCALENDAR"); break;
      // The copy takes a number from 0 to 29, so it normally repeats the key of an event the base
      // already holds.
      case 5: text = replaced(text, old, old + event(static_cast<int>(next(30)), "copied")); break;  // a key twice
      default: {
        const std::vector<std::string> bytes = {" x\r\n", "\r\n", "\r", "END:VEVENT\r\n", "X-NEW:1\r\n",
                                                "begin:vevent\r\nUID:ev3\r\nDTSTART:20240101\r\nend:vevent\r\n",
                                                "BEGIN;X=1:VALARM\r\n", "\xC3"};
        // The position can fall inside a line, a fold or a component, so the resulting file may no
        // longer parse. The caller has to allow for that.
        text.insert(next(text.size()), bytes[next(bytes.size())]);
      }
    }
  }
  return text;
}

TEST(MergeStretch, GivesWhatTheWholeMergeGivesWheneverItAnswers) {
  const std::string base = calendar(30);
  Random next(4242);
  int answered = 0, rounds = 0;
  for (int round = 0; round < 500 && !testing::Test::HasFailure(); ++round) {
    const std::string what = "round " + std::to_string(round);
    // Memory starts as a parse of the base and is then edited, while the file is edited from the
    // same base text: the two sides of a three-way merge.
    const auto mine = ical::parse_calendar(base);
    edit_memory(*mine, next);
    const std::string theirs = edit_file(base, next);
    if (theirs == base) continue;
    ++rounds;
    ical::ComponentPtr theirs_tree;
    try {
      theirs_tree = ical::parse_calendar(theirs);
    } catch (const ical::ParseError&) {
      // Reading only the changed part must not hide that the file as a whole is broken: the answer
      // has to be none here too.
      EXPECT_FALSE(merge_changed_stretch(base, theirs, *mine)) << what << ": a file that does not read";
      continue;
    }
    // The reference result: the merge of the three whole trees. The base is parsed afresh for each
    // call, while memory and the file's tree are used again.
    const auto whole = [&](const std::map<std::string, MergeSide>& choices) {
      return merge_calendars(*ical::parse_calendar(base), *mine, *theirs_tree, choices);
    };
    // Serialized before the call, so that any change the stretch merge made to memory's tree would
    // show in the comparison after it.
    const std::string mine_before = ical::serialize(*mine);
    const auto stretch = merge_changed_stretch(base, theirs, *mine);
    EXPECT_EQ(ical::serialize(*mine), mine_before) << what << ": memory is only read";
    // Declining is allowed in any single round. The count after the loop is what stops the
    // function from passing by declining nearly always.
    if (!stretch) continue;
    ++answered;
    // Merged without choices first, so that conflicts are reported. Their keys then build the two
    // sets of answers, both empty when nothing conflicts.
    const MergeResult expected = whole({});
    EXPECT_EQ(conflicts_text(stretch->result.conflicts), conflicts_text(expected.conflicts)) << what;
    std::map<std::string, MergeSide> all_theirs, all_mine;
    for (const auto& c : expected.conflicts) {
      all_theirs[c.key] = MergeSide::Theirs;
      all_mine[c.key] = MergeSide::Mine;
    }
    // Keeping memory's side may leave the stretch to the whole merge.
    if (const auto mine_kept = merge_changed_stretch(base, theirs, *mine, all_mine)) {
      const MergeResult whole_mine = whole(all_mine);
      ASSERT_TRUE(mine_kept->result.calendar && whole_mine.calendar) << what;
      EXPECT_EQ(ical::serialize(*mine_kept->result.calendar), ical::serialize(*whole_mine.calendar)) << what;
    }
    // Taking the file's side throughout has to be answered, since the call without choices was.
    // Only memory's side has leave to decline.
    const auto settled = merge_changed_stretch(base, theirs, *mine, all_theirs);
    ASSERT_TRUE(settled) << what;
    const MergeResult settled_whole = whole(all_theirs);
    ASSERT_TRUE(settled->result.calendar) << what;
    ASSERT_TRUE(settled_whole.calendar) << what;
    EXPECT_EQ(ical::serialize(*settled->result.calendar), ical::serialize(*settled_whole.calendar))
        << what << "\n--- theirs\n" << theirs << "--- mine\n" << mine_before;
    // What left and what came make memory's events the result's.
    std::set<const ical::Component*> events;
    // Compared by address, not by content. Each event in left must be one of memory's and listed
    // once, each in came must be new, and the final equality means untouched events are memory's
    // own objects in the result, not copies.
    for (const auto& ev : mine->children("VEVENT")) events.insert(ev.get());
    for (const auto& ev : settled->left) EXPECT_EQ(events.erase(ev.get()), 1u) << what;
    for (const auto& ev : settled->came) EXPECT_TRUE(events.insert(ev.get()).second) << what;
    std::set<const ical::Component*> result;
    for (const auto& ev : settled->result.calendar->children("VEVENT")) result.insert(ev.get());
    EXPECT_EQ(events, result) << what;
  }
  // Most of these changes are one stretch of events: the stretch must answer.
  EXPECT_GT(answered, rounds / 2) << answered << " of " << rounds;
}

TEST(MergeStretch, LeavesToTheWholeMergeWhatItCannotReadAlone) {
  const std::string base = calendar(10);
  struct Case {
    const char* what;
    std::string base, theirs;
    bool answers;
  } cases[] = {
      {"an event edited", base, replaced(base, "event 5\r\n", "five\r\n"), true},
      {"an event added at the end", base, replaced(base, "END:VCALENDAR", event(50) + "END:VCALENDAR"), true},
      {"the first event deleted", base, replaced(base, event(0), ""), true},
      {"the calendar's own lines", base, replaced(base, "PRODID:base", "PRODID:other"), false},
      {"a line after the calendar", base, base + "X-AFTER:1\r\n", false},
      {"an event without a UID", base, replaced(base, "UID:ev4\r\n", ""), false},
      {"a BEGIN line with a parameter", replaced(base, "BEGIN:VALARM", "BEGIN;X=1:VALARM"),
       replaced(replaced(base, "BEGIN:VALARM", "BEGIN;X=1:VALARM"), "event 9\r\n", "nine\r\n"), false},
      {"an END folded onto two lines", replaced(base, "END:VALARM", "END:VAL\r\n ARM"),
       replaced(replaced(base, "END:VALARM", "END:VAL\r\n ARM"), "event 9\r\n", "nine\r\n"), false},
      {"the same key twice there", base, replaced(base, event(6), event(6) + event(6, "again")), false},
  };
  // Memory is an unedited parse of the base, so whether there is an answer depends on the two
  // texts alone. In the rows with an odd BEGIN or END, that line stands in both texts and the
  // change itself is an ordinary summary edit: its presence is enough to decline.
  for (const auto& c : cases) {
    const auto mine = ical::parse_calendar(c.base);
    EXPECT_EQ(merge_changed_stretch(c.base, c.theirs, *mine).has_value(), c.answers) << c.what;
  }
}

TEST(CalendarLayout, FindsTheCalendarsOwnItemsOrGivesUp) {
  // Boundaries are byte offsets where the calendar's direct items start, and last where
  // END:VCALENDAR starts. In the first row the BEGIN line takes 17 bytes, A:1 with its line end 5
  // more, giving 22, and component X another 21, giving 43. What lies inside a component adds no
  // boundary, and a folded line belongs to the property before it, as 26 in the third row shows.
  struct Case {
    const char* what;
    const char* text;
    std::optional<std::vector<std::size_t>> boundaries;
  } cases[] = {
      {"properties and components", "BEGIN:VCALENDAR\r\nA:1\r\nBEGIN:X\r\nB:2\r\nEND:X\r\nEND:VCALENDAR\r\n",
       std::vector<std::size_t>{17, 22, 43}},
      {"nested and lower case, LF ends", "BEGIN:VCALENDAR\nbegin:vevent\nbegin:valarm\nend:valarm\nend:vevent\nX:1\nEND:VCALENDAR\n",
       std::vector<std::size_t>{16, 64, 68}},
      {"a folded property", "BEGIN:VCALENDAR\r\nA:1\r\n 2\r\nB:3\r\nEND:VCALENDAR\r\n",
       std::vector<std::size_t>{17, 26, 31}},
      {"a property named like BEGIN", "BEGIN:VCALENDAR\r\nBEGINNING:1\r\nEND:VCALENDAR\r\n",
       std::vector<std::size_t>{17, 30}},
      {"a folded BEGIN", "BEGIN:VCALENDAR\r\nBEG\r\n IN:X\r\nEND:X\r\nEND:VCALENDAR\r\n", std::nullopt},
      {"a BEGIN with a parameter", "BEGIN:VCALENDAR\r\nBEGIN;A=1:X\r\nEND:X\r\nEND:VCALENDAR\r\n", std::nullopt},
      {"a folded component name", "BEGIN:VCALENDAR\r\nBEGIN:X\r\n Y\r\nEND:XY\r\nEND:VCALENDAR\r\n", std::nullopt},
      {"an empty line", "BEGIN:VCALENDAR\r\n\r\nA:1\r\nEND:VCALENDAR\r\n", std::nullopt},
      {"a lone CR", "BEGIN:VCALENDAR\rA:1\r\nEND:VCALENDAR\r\n", std::nullopt},
      {"a byte order mark", "\xEF\xBB\xBF" "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", std::nullopt},
      {"no END", "BEGIN:VCALENDAR\r\nA:1\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    // The text's full length as the offset makes the scan run through to the end of the calendar.
    const auto got = scan_calendar_layout(c.text, std::string_view(c.text).size());
    // Must stop on a mismatch, since the expected boundaries are read next and are absent in the
    // rows that give up.
    ASSERT_EQ(got.has_value(), c.boundaries.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->boundaries, *c.boundaries) << c.what;
    }
  }
  // Asked to stop early, it gives the first boundary past the offset.
  const auto early = scan_calendar_layout(cases[0].text, 18);
  // Offset 18 lies just past the first boundary, 17, so the scan goes on to 22 and ends there,
  // without reaching 43.
  ASSERT_TRUE(early);
  EXPECT_EQ(early->boundaries, (std::vector<std::size_t>{17, 22}));
  EXPECT_FALSE(early->complete);
}

// The calendar's records by day, in table order: what the month window reads.
std::map<std::string, std::vector<std::pair<std::string, const EventData*>>> filed(const std::string& key) {
  // The records are kept as pointers, so two of these maps are equal only when they hold the same
  // record objects in the same order within each day, not merely records with equal contents.
  std::map<std::string, std::vector<std::pair<std::string, const EventData*>>> out;
  for (const auto& [date, day] : EventsTable)
    for (const auto& [uid, record] : day)
      if (record->calendar == key) out[date.as_string()].emplace_back(uid, record.get());
  return out;
}

class InstallChangedEvents : public storetest::StoreTest {};

TEST_F(InstallChangedEvents, FilesWhatAWholeInstallFiles) {
  const std::string base = calendar(20);
  // Another calendar's event with a uid and day of this one's: only one of
  // them can be filed, and only a whole install may decide which.
  const std::string same_slot = "BEGIN:VCALENDAR\r\n" + event(7, "same uid elsewhere", 3) + "END:VCALENDAR\r\n";
  // Event 90 shares day 3 with some of the main calendar's events but not their uid, so it takes
  // no slot from them and must not stop the calendar from being filed alone.
  const std::string unrelated = "BEGIN:VCALENDAR\r\n" + event(90, "elsewhere", 3) + "END:VCALENDAR\r\n";
  // The rows work on days several events share, where order counts: event 11 leaves day 2 for day
  // 4, and event 60 joins events 0, 5, 10 and 15 on day 1. The member other is a reference, so the
  // two texts above must outlive the rows.
  struct Case {
    const char* what;
    std::string theirs;
    const std::string& other;
    bool must_file_alone;  // else it may leave the calendar to a whole install
  } cases[] = {
      {"an event edited among others of its day", replaced(base, "event 6\r\n", "six\r\n"), unrelated, true},
      {"an event moved to another day", replaced(base, event(11), event(11, "", 4)), unrelated, true},
      {"an event added amid a day's", replaced(base, event(5), event(5) + event(60, "", 1)), unrelated, true},
      {"an event deleted", replaced(base, event(12), ""), unrelated, true},
      {"an event whose uid another calendar holds that day", replaced(base, "event 7\r\n", "seven\r\n"),
       same_slot, false},
  };
  for (const auto& c : cases) {
    // The tables are global and shared by all rows, so each row starts the store again before it
    // loads its two files.
    mobrin::store_startup();
    put("Other.ics", c.other);
    put("Main.ics", base);
    ASSERT_TRUE(parse_ics_files().empty());
    const ical::ComponentPtr mine = CalendarsTable.at("Main.ics");
    // None of the rows touches this event in the file, so memory and file differ without a
    // conflict and the merge yields a calendar without choices.
    replace_vevent_property(*mine->children("VEVENT")[2], "SUMMARY", "edited here");
    const auto stretch = merge_changed_stretch(base, c.theirs, *mine);
    // All three are needed before the changed events may be filed alone: an answer, a finished
    // calendar, and no uid shared between events.
    ASSERT_TRUE(stretch && stretch->result.calendar && stretch->uids_unshared) << c.what;
    const auto before = filed("Main.ics");
    const auto other_before = filed("Other.ics");
    // Returns false when it leaves the work to a whole install. It must then have changed nothing,
    // so the tables are compared with the snapshots taken just before.
    const bool alone = install_changed_events("Main.ics", stretch->result.calendar, stretch->left, stretch->came);
    if (c.must_file_alone) {
      EXPECT_TRUE(alone) << c.what;
    }
    if (!alone) {
      EXPECT_EQ(filed("Main.ics"), before) << c.what << ": nothing changed";
      EXPECT_EQ(CalendarsTable.at("Main.ics"), mine) << c.what;
      // Nothing was filed, so there is no result to hold against a whole install.
      continue;
    }
    EXPECT_EQ(CalendarsTable.at("Main.ics"), stretch->result.calendar) << c.what;
    // Filing one calendar's changes must leave the other calendar's records as they were, down to
    // the same objects.
    EXPECT_EQ(filed("Other.ics"), other_before) << c.what;
    const auto incremental = filed("Main.ics");
    // Installs the same merged tree in full over the partial result. What it files is the measure
    // for the snapshot taken the line before.
    install_calendar("Main.ics", stretch->result.calendar);
    EXPECT_EQ(incremental, filed("Main.ics")) << c.what;
  }
}

TEST(MergeStretch, AUidHeldByTwoEventsIsLeftToTheWholeInstall) {
  // A moved date of ev2 on ev2's own day: the table shows only the later of
  // the two; when it goes, only filing everything again shows the other.
  const std::string moved =
      "BEGIN:VEVENT\r\nUID:ev2\r\nRECURRENCE-ID;VALUE=DATE:20240103\r\nDTSTART;VALUE=DATE:20240103\r\n"
      "SUMMARY:moved\r\nEND:VEVENT\r\n";
  // Event 2 usually falls on day 2 % 5 + 1 = 3, the date of the moved one, so both need the same
  // uid on the same day. The file then lacks only the moved event.
  const std::string base = replaced(calendar(6), "END:VCALENDAR", moved + "END:VCALENDAR");
  const auto mine = ical::parse_calendar(base);
  const auto stretch = merge_changed_stretch(base, calendar(6), *mine);
  ASSERT_TRUE(stretch);
  EXPECT_EQ(stretch->left.size(), 1u);
  // The merge still answers and names the one event that left. The flag is what tells the caller
  // not to file the changes alone.
  EXPECT_FALSE(stretch->uids_unshared);
}

}  // namespace
