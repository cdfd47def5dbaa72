// The two versions a save conflict shows: summary and start always, then
// each other field that differs, texts unescaped and cut to one short line,
// bookkeeping left out, a deleted side named as such.
#include "store/conflict_versions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ical/parse.h"
#include "store/merge.h"

using namespace mobrin;

namespace {

// The first VEVENT of a calendar holding `lines` (CR LF added).
ical::ComponentPtr event_of(const std::string& lines) {
  // The VCALENDAR wrapper is needed because the parser takes a whole calendar, not a lone event.
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\n";
  std::size_t start = 0;
  while (start < lines.size()) {
    const std::size_t end = lines.find('\n', start);
    // On a last line without a newline, end is npos; the count is then huge and substr cuts it to
    // what remains.
    text += lines.substr(start, end - start) + "\r\n";
    // Without this break, npos + 1 would wrap to 0 and the loop would start over for good.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  text += "END:VEVENT\r\nEND:VCALENDAR\r\n";
  const auto cal = ical::parse_calendar(text);
  // front() needs at least one VEVENT, which the wrapper above provides. The returned pointer
  // keeps the event usable after the local calendar is gone.
  return cal->children("VEVENT").front();
}

// Writes the fields in the order given, so one string comparison checks which fields are shown,
// their order and both texts.
std::string rows(const std::vector<VersionField>& fields) {
  std::string out;
  for (const VersionField& f : fields) out += f.name + ": " + f.mine + " | " + f.theirs + "\n";
  return out;
}

// Has no newline at its end, as event_of ends the last line itself.
const char* const BASE =
    "UID:a\nDTSTAMP:20240101T000000Z\nSEQUENCE:1\nDTSTART:20240110T183000\nSUMMARY:Dentist\nLOCATION:Room 4";

TEST(ConflictVersions, SummaryAndStartThenWhatDiffers) {
  struct Case {
    const char* what;
    std::string mine, theirs;
    const char* rows;
  };
  // In the first case DTSTAMP, SEQUENCE and SUMMARY all differ from BASE, yet only the summary
  // shows a difference: the first two are bookkeeping, and the equal LOCATION gets no row. Start
  // has a row although both sides agree. In the last case the escaped line break becomes a blank,
  // and the cut falls after a whole word.
  const Case cases[] = {
      {"summaries differ, bookkeeping left out",
       "UID:a\nDTSTAMP:20250101T000000Z\nSEQUENCE:2\nDTSTART:20240110T183000\nSUMMARY:Dentist moved\nLOCATION:Room 4",
       BASE,
       "Summary: Dentist moved | Dentist\n"
       "Start: 01/10/2024 18:30 | 01/10/2024 18:30\n"},
      {"start in a zone and in UTC, location gone, escapes undone",
       "UID:a\nDTSTART;TZID=Europe/Berlin:20240110T190000\nSUMMARY:Dentist\\, Dr. Ko",
       "UID:a\nDTSTART:20240110T173000Z\nSUMMARY:Dentist\nLOCATION:Room 4\\; upstairs",
       "Summary: Dentist, Dr. Ko | Dentist\n"
       "Start: 01/10/2024 19:00 Europe/Berlin | 01/10/2024 17:30 UTC\n"
       "Location: (none) | Room 4; upstairs\n"},
      {"all-day dates, repeats, several categories, a field of its own, reminders",
       "UID:a\nDTSTART;VALUE=DATE:20240110\nSUMMARY:Trip\nRRULE:FREQ=WEEKLY\nCATEGORIES:Work,Travel\n"
       "X-OWN:1\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM",
       "UID:a\nDTSTART;VALUE=DATE:20240111\nSUMMARY:Trip\nCATEGORIES:Work\nX-OWN:2",
       "Summary: Trip | Trip\n"
       "Start: 01/10/2024 | 01/11/2024\n"
       "Repeats: FREQ=WEEKLY | (none)\n"
       "Category: Work,Travel | Work\n"
       "X-OWN: 1 | 2\n"
       "Reminders: 1 reminder | (none)\n"},
      {"long and multi-line texts cut to one short line",
       "UID:a\nDTSTART:20240110T183000\nSUMMARY:Dentist\nDESCRIPTION:first line\\nsecond line of a very long "
       "description indeed",
       "UID:a\nDTSTART:20240110T183000\nSUMMARY:Dentist\nDESCRIPTION:short",
       "Summary: Dentist | Dentist\n"
       "Start: 01/10/2024 18:30 | 01/10/2024 18:30\n"
       "Description: first line second line of a very ... | short\n"},
  };
  for (const Case& c : cases) {
    const auto mine = event_of(c.mine);
    const auto theirs = event_of(c.theirs);
    EXPECT_EQ(rows(conflict_versions(mine.get(), theirs.get())), c.rows) << c.what;
  }
}

// A null pointer stands for the deleted side. Only summary and start are listed then: BASE has a
// LOCATION, but it gets no row against a deleted event.
TEST(ConflictVersions, ADeletedSideShowsAsDeleted) {
  const auto kept = event_of(BASE);
  EXPECT_EQ(rows(conflict_versions(kept.get(), nullptr)),
            "Summary: Dentist | (deleted)\nStart: 01/10/2024 18:30 | (deleted)\n");
  EXPECT_EQ(rows(conflict_versions(nullptr, kept.get())),
            "Summary: (deleted) | Dentist\nStart: (deleted) | 01/10/2024 18:30\n");
}

TEST(ConflictVersions, TheMergesConflictsCarryBothVersions) {
  const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:t\r\n";
  // The three calendars share the UID, so the merge treats them as versions of one event and not
  // as three events.
  auto cal = [&](const char* summary) {
    return ical::parse_calendar(head + "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20240105\r\nSUMMARY:" +
                                summary + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  };
  // The arguments are the common base, then mine, then theirs. Both sides changed "Lunch" to
  // different texts, so neither can simply win and one conflict results.
  const auto result = merge_calendars(*cal("Lunch"), *cal("Lunch with Ana"), *cal("Lunch cancelled"));
  // Must stop the test on failure, because the next check reads conflicts[0].
  ASSERT_EQ(result.conflicts.size(), 1u);
  EXPECT_EQ(rows(result.conflicts[0].versions),
            "Summary: Lunch with Ana | Lunch cancelled\nStart: 01/05/2024 | 01/05/2024\n");
}

}  // namespace
