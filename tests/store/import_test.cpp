// Importing another program's events into a calendar: the merge by UID and
// version, cancellations, the zones that come along, real invitations of
// the corpus, and the write that is all of the import or none of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "ical/parse.h"
#include "ical/text.h"
#include "ical/write.h"
#include "store/calendar_import.h"
#include "store/import_events.h"
#include "store/load.h"
#include "store/store_error.h"
#include "store/tables.h"
#include "store_fixture.h"

using namespace mobrin;
using namespace storetest;

namespace {

// A VEVENT of the given fields (those empty left out).
std::string vevent(const std::string& uid, const std::string& summary, const std::string& sequence = "",
                   const std::string& dtstamp = "20240101T090000Z", const std::string& extra = "") {
  std::string text = "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:" + dtstamp + "\r\n";
  if (!sequence.empty()) text += "SEQUENCE:" + sequence + "\r\n";
  // The extra text lands just before END:VEVENT and must be whole lines with their CRLF, such as
  // "STATUS:CANCELLED\r\n".
  text += "DTSTART;VALUE=DATE:20240310\r\nSUMMARY:" + summary + "\r\n" + extra + "END:VEVENT\r\n";
  return text;
}

// Wraps the body in a VCALENDAR. The body follows the header directly, so it may begin with
// calendar properties before its events; an empty method leaves out the METHOD line.
std::string calendar(const std::string& body, const std::string& method = "") {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Import//EN\r\n" +
         (method.empty() ? std::string() : "METHOD:" + method + "\r\n") + body + "END:VCALENDAR\r\n";
}

// Builds an import source in memory, so the merge can be tested without a file; the name is just a
// label here. A source cancels when its METHOD is exactly CANCEL, so REQUEST and a missing METHOD
// both count as ordinary imports.
ImportSource source_of(const std::string& text, const std::string& name = "invite.ics") {
  ImportSource s;
  s.path = name;
  s.tree = ical::parse_calendar(text);
  const ical::Property* method = s.tree->find("METHOD");
  s.cancels = method && method->value() == "CANCEL";
  return s;
}

// uid[/recurrence-id] -> SUMMARY (and " [cancelled]") of every event of `tree`.
std::map<std::string, std::string> events_of(const ical::Component& tree) {
  std::map<std::string, std::string> out;
  for (const auto& e : tree.children("VEVENT")) {
    // Expects a UID on each event. A changed date of a series shares the UID of its series, so its
    // RECURRENCE-ID is added to keep the two apart: "s" and "s/20240317".
    std::string key(e->find("UID")->value());
    if (const auto* rid = e->find("RECURRENCE-ID")) key += "/" + std::string(rid->value());
    std::string shown = ical::text_unescape(e->find("SUMMARY") ? e->find("SUMMARY")->value() : "");
    if (const auto* status = e->find("STATUS"); status && status->value() == "CANCELLED") shown += " [cancelled]";
    out[key] = shown;
  }
  return out;
}

// Gives the zone names in file order and keeps duplicates, so a zone that was carried over twice
// shows in the comparison.
std::vector<std::string> tzids_of(const ical::Component& tree) {
  std::vector<std::string> out;
  for (const auto& z : tree.children("VTIMEZONE")) out.emplace_back(z->find("TZID")->value());
  return out;
}

// One merge: the held events, the imported ones under the given METHOD, and what the calendar must
// then contain. The counts are written in the order added, updated, already there, not found.
struct MergeCase {
  const char* name;
  std::string held;      // the calendar's events
  std::string imported;  // the file's events
  std::string method;
  std::map<std::string, std::string> after;
  ImportCounts counts;
};

// SEQUENCE decides first and DTSTAMP only breaks a tie: held 3 against imported 2 stays even
// though the import has the later stamp, while 1 against 1 with a later stamp is replaced. A
// cancellation keeps the held summary and adds the status. In the last case "First" is added and
// then replaced by "Second", since 1 is above the missing SEQUENCE that counts as 0, which gives
// one added and one updated.
TEST(ImportMerge, ReplacesOnlyWithNewerVersionsAndMarksCancellations) {
  const std::string stamp = "20240101T090000Z", later = "20240102T090000Z";
  const MergeCase cases[] = {
      {"new event is added", vevent("a", "Held"), vevent("b", "New"), "",
       {{"a", "Held"}, {"b", "New"}}, {1, 0, 0, 0}},
      {"same version is already there", vevent("a", "Held", "1"), vevent("a", "Other text", "1"), "",
       {{"a", "Held"}}, {0, 0, 1, 0}},
      {"higher SEQUENCE replaces", vevent("a", "Held", "1"), vevent("a", "Moved", "2"), "REQUEST",
       {{"a", "Moved"}}, {0, 1, 0, 0}},
      {"lower SEQUENCE with a later stamp is older", vevent("a", "Held", "3", stamp),
       vevent("a", "Stale", "2", later), "", {{"a", "Held"}}, {0, 0, 1, 0}},
      {"same SEQUENCE, later DTSTAMP replaces", vevent("a", "Held", "1", stamp), vevent("a", "Fixed", "1", later),
       "", {{"a", "Fixed"}}, {0, 1, 0, 0}},
      {"no SEQUENCE counts as 0", vevent("a", "Held"), vevent("a", "Seq one", "1"), "", {{"a", "Seq one"}},
       {0, 1, 0, 0}},
      {"cancellation marks the event", vevent("a", "Held", "1"), vevent("a", "Called off", "2"), "CANCEL",
       {{"a", "Held [cancelled]"}}, {0, 1, 0, 0}},
      {"cancellation of an event not here", vevent("a", "Held"), vevent("zz", "Gone"), "CANCEL",
       {{"a", "Held"}}, {0, 0, 0, 1}},
      {"cancelled already", vevent("a", "Held", "", stamp, "STATUS:CANCELLED\r\n"), vevent("a", "x"), "CANCEL",
       {{"a", "Held [cancelled]"}}, {0, 0, 1, 0}},
      {"a date of a series is its own event",
       vevent("s", "Series"), vevent("s", "One date", "", stamp, "RECURRENCE-ID;VALUE=DATE:20240317\r\n"), "",
       {{"s", "Series"}, {"s/20240317", "One date"}}, {1, 0, 0, 0}},
      {"a later copy in the same file wins", "", vevent("n", "First") + vevent("n", "Second", "1"), "",
       {{"n", "Second"}}, {1, 1, 0, 0}},
  };
  for (const MergeCase& c : cases) {
    const ical::ComponentPtr held = ical::parse_calendar(calendar(c.held));
    // Taken before the merge, so the last check of the loop can show that merge_import built a new
    // tree and did not change the one it was given.
    const std::string held_text = ical::serialize(*held);
    const ImportResult result = merge_import(*held, {source_of(calendar(c.imported, c.method))});
    EXPECT_EQ(events_of(*result.tree), c.after) << c.name;
    EXPECT_EQ(result.counts.added, c.counts.added) << c.name;
    EXPECT_EQ(result.counts.updated, c.counts.updated) << c.name;
    EXPECT_EQ(result.counts.already, c.counts.already) << c.name;
    EXPECT_EQ(result.counts.not_found, c.counts.not_found) << c.name;
    EXPECT_EQ(ical::serialize(*held), held_text) << c.name << ": the calendar itself is left as it was";
  }
}

TEST(ImportMerge, KeepsTheCalendarsOtherLinesAndPlaceOfEachEvent) {
  // The X-WR-CALNAME line stands before the first event and so belongs to the calendar itself; a
  // merge that rebuilt the calendar from its events would lose it.
  const ical::ComponentPtr held = ical::parse_calendar(
      calendar("X-WR-CALNAME:Mine\r\n" + vevent("a", "First", "0") + vevent("b", "Second", "0")));
  const ImportResult result =
      merge_import(*held, {source_of(calendar(vevent("a", "First moved", "1") + vevent("c", "Third")))});
  const std::string text = ical::serialize(*result.tree);
  EXPECT_NE(text.find("X-WR-CALNAME:Mine\r\n"), std::string::npos) << text;
  // Offsets in the written text stand for the order of the events.
  const auto first = text.find("First moved"), second = text.find("Second"), third = text.find("Third");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_LT(first, second) << "replaced in its place";
  EXPECT_LT(second, third) << "new events at the end";
  // Replacing "a" takes one event out and brings one in, and "c" brings in another: one left, two
  // came.
  ASSERT_EQ(result.left.size(), 1u);
  EXPECT_EQ(result.came.size(), 2u);
  ASSERT_TRUE(result.first_date.has_value());
  // Edate takes month, day, year, so this is the 20240310 that vevent writes into each event.
  EXPECT_EQ(*result.first_date, Edate(3, 10, 2024));
}

TEST(ImportMerge, EventsWithoutUidGetOne) {
  const ical::ComponentPtr held = ical::parse_calendar(calendar(""));
  const ImportResult result = merge_import(
      *held, {source_of(calendar("BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240310\r\nSUMMARY:Bare\r\nEND:VEVENT\r\n"))});
  ASSERT_EQ(result.tree->children("VEVENT").size(), 1u);
  // The UID is made up during the merge, so its presence is checked and not its value.
  EXPECT_TRUE(result.tree->children("VEVENT")[0]->has("UID"));
  EXPECT_EQ(result.counts.added, 1u);
}

TEST(ImportMerge, ZonesComeAlongOnceAndOnlyThoseUsed) {
  // A zone with a fixed offset of one hour under a name that is not an IANA one, so its definition
  // can come only from the file.
  const std::string zone = [] {
    return std::string(
        "BEGIN:VTIMEZONE\r\nTZID:Office Time\r\nBEGIN:STANDARD\r\nDTSTART:16010101T000000\r\n"
        "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n");
  }();
  // No event below names this zone, so it must stay behind.
  const std::string unused =
      "BEGIN:VTIMEZONE\r\nTZID:Unused Time\r\nBEGIN:STANDARD\r\nDTSTART:16010101T000000\r\n"
      "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  // Puts the zone on both DTSTART and DTEND, so a single event already refers to it twice.
  auto timed = [](const std::string& uid, const std::string& tzid) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240101T090000Z\r\nDTSTART;TZID=" + tzid +
           ":20240310T090000\r\nDTEND;TZID=" + tzid + ":20240310T100000\r\nSUMMARY:" + uid + "\r\nEND:VEVENT\r\n";
  };
  const std::string file =
      calendar(zone + unused + timed("o1", "Office Time") + timed("o2", "Office Time") + timed("b1", "Europe/Berlin"));

  // Into a calendar with no zones: the file's own, and one made for an IANA name.
  const ical::ComponentPtr empty = ical::parse_calendar(calendar(vevent("a", "Held")));
  const ImportResult first = merge_import(*empty, {source_of(file)});
  // Two events use "Office Time" but it comes once. "Europe/Berlin" has no definition in the file
  // and still gets one.
  EXPECT_EQ(tzids_of(*first.tree), (std::vector<std::string>{"Office Time", "Europe/Berlin"}));
  const std::string text = ical::serialize(*first.tree);
  EXPECT_LT(text.find("BEGIN:VTIMEZONE"), text.find("BEGIN:VEVENT")) << "zones before the events";

  // Into the result again: nothing new, no zone twice.
  const ImportResult again = merge_import(*first.tree, {source_of(file)});
  EXPECT_EQ(tzids_of(*again.tree), tzids_of(*first.tree));
  // o1, o2 and b1 meet themselves with the same SEQUENCE and DTSTAMP, so none counts as newer.
  EXPECT_EQ(again.counts.already, 3u);
}

// The first three counts are shown even when they are 0; the part on cancellations appears only
// when there is one, and its wording changes between one and several.
TEST(ImportSummary, SaysWhatCameOfTheImport) {
  EXPECT_EQ(import_summary({12, 1, 3, 0}), "12 added, 1 updated, 3 already there");
  EXPECT_EQ(import_summary({0, 0, 0, 1}),
            "0 added, 0 updated, 0 already there, 1 cancellation for an event not in the calendar");
  EXPECT_EQ(import_summary({0, 0, 0, 2}),
            "0 added, 0 updated, 0 already there, 2 cancellations for events not in the calendar");
}

// The calendars of an invitation stream (several VCALENDARs one after the
// other, as a mail folder's invitations are kept), one text each.
std::vector<std::string> calendars_in(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = text.find("BEGIN:VCALENDAR", at)) != std::string::npos) {
    // Each BEGIN is expected to have its END. Whatever stands between two calendars is dropped.
    const std::size_t end = text.find("END:VCALENDAR", at);
    // 13 is the length of "END:VCALENDAR", so the piece runs through the marker; the line break
    // after it is not included and is added back.
    out.push_back(text.substr(at, end + 13 - at) + "\n");
    // Going on from the end marker is what moves the search forward; from the old position it
    // would find the same BEGIN again.
    at = end;
  }
  return out;
}

// Runs imports against the tables and files of a scratch store. A test puts its calendars first,
// then calls load to fill the tables, then imports.
class ImportIntoStore : public StoreTest {
 protected:
  void load() { traced([] { parse_ics_files(); }); }
  ImportOutcome import(const std::string& name, std::vector<ImportSource> sources) {
    ImportOutcome outcome;
    // traced returns the console lines, so the outcome is handed out through the captured
    // variable.
    traced([&] { outcome = import_into_calendar(name, sources); });
    return outcome;
  }
  // Writes beside the Calendars folder and not into it, so the file to import is not itself one of
  // the store's calendars.
  fs::path file(const std::string& name, const std::string& text) {
    const fs::path p = root / name;
    spit(p, text);
    return p;
  }
};

// Plays invitations from a real stream into one calendar, in an order that matters: each step
// merges into the file that the step before wrote. The party arrives, is replaced by a later
// stamp, withstands an obsolete copy, and is then cancelled while keeping its summary.
TEST_F(ImportIntoStore, CorpusInvitationsNewUpdatedObsoleteAndCancelled) {
  const std::vector<std::string> stream =
      calendars_in(slurp(fs::path(MOBRIN_CORPUS_DIR) / "libical" / "incoming.ics"));
  // The highest index used below is 10, so a shorter stream must stop the test before it reads
  // past the end.
  ASSERT_GE(stream.size(), 11u);
  put("work.ics", calendar(vevent("mine", "My own")));
  load();
  const std::string party = "calsrv.example.com-873970198738777@example.com";
  struct Step {
    std::size_t index;  // which invitation of the stream (#I1 is 0)
    ImportCounts counts;
    std::string summary;  // the party event's after it
  };
  const Step steps[] = {
      {0, {1, 0, 0, 0}, ""},                            // #I1 a new request
      {1, {1, 0, 0, 0}, "Conference"},                  // #I2 the party, SEQUENCE 2
      {2, {0, 1, 0, 0}, " Pool party"},                 // #I3 same SEQUENCE, later DTSTAMP
      {3, {0, 0, 1, 0}, " Pool party"},                 // #I4 obsolete, SEQUENCE 0
      {10, {0, 1, 0, 0}, " Pool party [cancelled]"},    // #I11 METHOD:CANCEL
  };
  for (const Step& step : steps) {
    const fs::path path = file("invite.ics", stream[step.index]);
    const ImportOutcome outcome = import("work.ics", {read_import_source(path.string())});
    // This holds for index 3 too, where nothing is added or updated: an import that changes
    // nothing is still a success.
    EXPECT_TRUE(outcome.written) << step.index;
    // Comparing the sentences covers the four counts at once and gives a readable message when
    // they differ.
    EXPECT_EQ(import_summary(outcome.counts), import_summary(step.counts)) << "#I" << step.index + 1;
    // Read back from disk, because the table in memory could be right while the file is not.
    const ical::ComponentPtr on_disk = ical::parse_calendar(slurp(calendars / "work.ics"));
    const auto events = events_of(*on_disk);
    EXPECT_EQ(events.at("mine"), "My own");
    if (!step.summary.empty()) {
      EXPECT_EQ(events.at(party), step.summary) << "#I" << step.index + 1;
    }
  }
  // The user's own event, the one from #I1 and the party; the later steps changed the party
  // without adding to the calendar.
  EXPECT_EQ(events_of(*CalendarsTable.at("work.ics")).size(), 3u);
}

TEST_F(ImportIntoStore, OutlookZonesComeWithTheirEvents) {
  put("work.ics", calendar(vevent("mine", "My own")));
  load();
  const fs::path path = fs::path(MOBRIN_CORPUS_DIR) / "node-ical" / "ms_timezones.ics";
  const ImportSource source = read_import_source(path.string());
  const ImportOutcome outcome = import("work.ics", {source});
  ASSERT_TRUE(outcome.written);
  EXPECT_GT(outcome.counts.added, 0u);
  const ical::ComponentPtr on_disk = ical::parse_calendar(slurp(calendars / "work.ics"));
  // Collects the zones that event starts refer to. A start without a TZID, such as a plain date,
  // needs no definition and is passed over.
  std::vector<std::string> used;
  for (const auto& e : on_disk->children("VEVENT"))
    if (const auto* start = e->find("DTSTART"))
      if (auto tzid = start->param("TZID")) used.push_back(*tzid);
  // Without this the loop below would pass with nothing to check.
  ASSERT_FALSE(used.empty());
  const std::vector<std::string> zones = tzids_of(*on_disk);
  // A count of 0 would leave an event with an undefined zone, and 2 would mean a definition was
  // copied again.
  for (const std::string& tzid : used)
    EXPECT_EQ(std::count(zones.begin(), zones.end(), tzid), 1) << tzid;
  // Imported again: nothing added, no zone twice.
  const ImportOutcome again = import("work.ics", {read_import_source(path.string())});
  EXPECT_EQ(again.counts.added, 0u);
  EXPECT_EQ(tzids_of(*ical::parse_calendar(slurp(calendars / "work.ics"))), zones);
}

TEST_F(ImportIntoStore, AFailedWriteLeavesFileAndMemoryAsTheyWere) {
  put("work.ics", calendar(vevent("mine", "My own")));
  put("other.ics", calendar(vevent("o", "Other")));
  load();
  CalendarsDirty.set("other.ics", true);  // an unsaved edit elsewhere keeps its flag
  const std::string before = slurp(calendars / "work.ics");
  // The last field narrows the fault to paths with this text, which fits the temporary file of
  // work.ics whatever the process number. Failing the rename is the latest point of a rewrite,
  // when the new bytes are already written but not yet in place.
  set_file_fault_hook(make_fault_hook({{FileOp::Rename, 1, ENOSPC, "/.work.ics.tmp"}}));
  const fs::path path = file("invite.ics", calendar(vevent("new", "Invited")));
  const ImportOutcome outcome = import("work.ics", {read_import_source(path.string())});
  // The import does not throw here: it reports the failure through this flag and through a popup.
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(slurp(calendars / "work.ics"), before);
  // Memory must agree with the file. Had the new event stayed in the table, a later save would
  // write an import that was reported as failed.
  EXPECT_EQ(events_of(*CalendarsTable.at("work.ics")), (std::map<std::string, std::string>{{"mine", "My own"}}));
  EXPECT_FALSE(*CalendarsDirty.find("work.ics"));
  EXPECT_TRUE(*CalendarsDirty.find("other.ics"));
  ASSERT_FALSE(reporter.popups.empty());
  EXPECT_EQ(reporter.popups.back().title, "Mobrin: Generate Error");

  // The same import once the disk is well writes it, and only that calendar.
  set_file_fault_hook({});
  const ImportOutcome retried = import("work.ics", {read_import_source(path.string())});
  EXPECT_TRUE(retried.written);
  EXPECT_NE(slurp(calendars / "work.ics").find("SUMMARY:Invited"), std::string::npos);
  // The import writes its own calendar only, so the edit waiting in the other one must still be
  // marked as unsaved.
  EXPECT_TRUE(*CalendarsDirty.find("other.ics"));
}

// Refusal happens while reading, before a calendar is chosen, so no load is needed. The reason
// alone would not tell a user which of several files was meant, so the message must name the path
// as well.
TEST_F(ImportIntoStore, UnusableFilesAreRefusedWithTheirReason) {
  struct Bad {
    std::string text;  // empty: no file at all
    std::string reason;
  };
  const Bad cases[] = {
      {"", "No such file"},
      {"just some text\n", "Not an iCalendar file"},
      {calendar(vevent("a", "Reply"), "REPLY"), "An answer to an invitation (METHOD:REPLY)"},
      {calendar("BEGIN:VTODO\r\nUID:t\r\nEND:VTODO\r\n"), "No events in"},
  };
  for (const Bad& c : cases) {
    const fs::path path = root / "bad.ics";
    // Clears away the file of the previous case; removing a file that does not exist is no error,
    // so the first case can run this too.
    fs::remove(path);
    if (!c.text.empty()) spit(path, c.text);
    try {
      read_import_source(path.string());
      // Reached only when nothing was thrown. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "read: " << c.reason;
    } catch (const StoreError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
}

}  // namespace
