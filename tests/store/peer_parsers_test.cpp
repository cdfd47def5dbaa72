// Files Mobrin writes must read cleanly in other programs: every calendar of
// the corpus that loads is edited (an update, a summary edit, a new event, a
// delete) and saved, then read by two independent parsers, libical's and
// Debian's python3-icalendar. They may report no problem the original file
// did not already have (those lines are the user's, kept as they were).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "store/edit.h"
#include "store/identifiers.h"
#include "store/load.h"
#include "store/save.h"
#include "store/tables.h"
#include "store_fixture.h"
#include "support/command_output.h"

using namespace mobrin;
using namespace storetest;

namespace {

using testsupport::command_output;
using testsupport::shell_quoted;

// The problems both parsers report per file, for many files in one run each.
std::map<std::string, std::multiset<std::string>> problems(const std::vector<std::string>& files) {
  std::string args;
  for (const auto& f : files) args += " " + shell_quoted(f);
  std::map<std::string, std::multiset<std::string>> out;
  for (const std::string& command :
       {"ASAN_OPTIONS=detect_leaks=0 " + shell_quoted(MOBRIN_LIBICAL_PROBE) + args,
        "/usr/bin/python3 " + shell_quoted(MOBRIN_ICALENDAR_PROBE) + args}) {
    const std::string text = command_output(command + " 2>&1");
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos)
        out["(output)"].insert(line);
      else
        out[line.substr(0, tab)].insert(line.substr(tab + 1));
      start = end + 1;
    }
  }
  return out;
}

std::vector<EventDataPtr> records_of(const std::string& calendar) {
  std::vector<std::pair<Edate, EventDataPtr>> found;
  for (const auto& [date, day] : EventsTable)
    for (const auto& [uid, r] : day)
      if (r->calendar == calendar) found.emplace_back(date, r);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<EventDataPtr> out;
  for (auto& [d, r] : found) out.push_back(r);
  return out;
}

Edate date_of(const EventDataPtr& r) {
  for (const auto& [date, day] : EventsTable)
    if (const EventDataPtr* p = day.find(r->uid); p && *p == r) return date;
  return {};
}

// Edits a loaded calendar the ways a user can, with awkward texts.
void edit(const std::string& name) {
  auto records = records_of(name);
  if (records.size() >= 1) {
    EventData typed;
    typed.summary = "Updated; with, commas \\ and \xF0\x9F\x98\x80";
    typed.description = "Line one\nline two: " + std::string(90, 'x');
    typed.category = "work, home";
    update_event_data(date_of(records[0]), records[0], typed);
  }
  if (records.size() >= 2) {
    records[1]->summary = "Renamed \"here\"";
    update_event_summary(records[1], records[1]->summary);
  }
  if (records.size() >= 3) delete_event_data(date_of(records[2]), records[2]);
  auto added = std::make_shared<EventData>();
  added->uid = new_unique_uid();
  added->calendar = name;
  added->summary = "New event \xE2\x9C\x93";
  added->description = "Made by the test";
  added->category = "+blues";
  add_event_data(Edate(3, 5, 2024), added);
}

class PeerParsersTest : public StoreTest {};

TEST_F(PeerParsersTest, EditedCorpusCalendarsAddNoProblemForOtherParsers) {
  // Each corpus calendar that loads, in a folder of its own, edited and saved.
  std::vector<std::string> originals, written;
  int n = 0;
  for (const auto& entry : fs::recursive_directory_iterator(MOBRIN_CORPUS_DIR)) {
    if (entry.path().extension() != ".ics") continue;
    const std::string text = slurp(entry.path());
    fs::remove_all(calendars);
    fs::create_directory(calendars);
    put("c.ics", text);
    settings({});
    std::vector<UnreadableCalendar> skipped;
    traced([&] { skipped = parse_ics_files(); });
    if (!skipped.empty()) continue;
    edit("c.ics");
    traced([] { generate_ics_files(); });
    ASSERT_TRUE(reporter.popups.empty()) << entry.path() << ": " << reporter.popups[0].message;
    const fs::path kept = root / ("out" + std::to_string(n++));
    fs::create_directory(kept);
    fs::copy_file(entry.path(), kept / "original.ics");
    fs::copy_file(calendars / "c.ics", kept / "written.ics");
    originals.push_back((kept / "original.ics").string());
    written.push_back((kept / "written.ics").string());
  }
  ASSERT_GT(written.size(), 100u) << "the corpus is where the build expects it";
  std::vector<std::string> all = originals;
  all.insert(all.end(), written.begin(), written.end());
  auto found = problems(all);
  EXPECT_TRUE(found["(output)"].empty()) << *found["(output)"].begin();
  int files_with_old_problems = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const auto& before = found[originals[i]];
    const auto& after = found[written[i]];
    if (!before.empty()) ++files_with_old_problems;
    for (const auto& p : after)
      EXPECT_GT(before.count(p), 0u) << written[i] << " (from " << originals[i] << "): new problem: " << p;
  }
  std::cout << written.size() << " edited calendars read by both parsers; " << files_with_old_problems
            << " originals had problems of their own\n";
}

// A calendar Mobrin made and edited itself reads with no problem at all.
TEST_F(PeerParsersTest, MobrinsOwnCalendarIsClean) {
  put("mine.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:Mobrin 3.0\r\nEND:VCALENDAR\r\n");
  traced([] { parse_ics_files(); });
  for (int i = 0; i < 3; ++i) edit("mine.ics");
  traced([] { generate_ics_files(); });
  const std::string path = (calendars / "mine.ics").string();
  const auto found = problems({path});
  EXPECT_TRUE(found.empty()) << found.begin()->first << ": " << *found.begin()->second.begin();
  const std::string text = slurp(calendars / "mine.ics");
  EXPECT_EQ(text.find("DTSTAMP:20240305T140709\r\n"), std::string::npos) << "no floating stamps:\n" << text;
}

}  // namespace
