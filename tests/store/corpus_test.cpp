// Real calendars written by other programs: every file whose events all have
// UID, DTSTAMP and DTSTART loads, and a load-save-load round trip keeps every
// record's fields.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <tuple>

#include "base/utf8.h"
#include "ical/datetime.h"
#include "ical/parse.h"
#include "store/load.h"
#include "store/save.h"
#include "store/tables.h"
#include "store_fixture.h"

using namespace mobrin;
using namespace storetest;

namespace {

// Unfolded content lines, read without the store's parser.
std::vector<std::string> unfolded_lines(const std::string& text) {
  // Each round takes one physical line and either appends it to the line before or starts a new
  // one. For example "SUMMARY:ab", CR LF, " cd" gives the single line "SUMMARY:abcd".
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(i, end - i);
    // Only the first blank marks the fold; further blanks belong to the value and stay.
    if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t'))
      lines.back() += line.substr(1);
    else
      lines.push_back(line);
    // CR LF counts as one line end, a lone CR or LF as one too. At the end of the text this moves
    // i past the size, which ends the loop.
    i = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

// Cuts at the first ";" or ":", so "dtstart;TZID=X:2024" gives "DTSTART"; a line with neither is
// taken whole. The cast to unsigned char is needed because toupper is undefined for negative
// values.
std::string upper_name(const std::string& line) {
  std::size_t stop = line.find_first_of(";:");
  std::string n = line.substr(0, stop);
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return n;
}

// The pattern checks the shape and is_real_date the calendar: 20240230 matches the pattern but is
// refused as a date. The digits of a time are not checked for range.
bool real_date(const std::string& value) {
  static const std::regex form(R"((\d{4})(\d{2})(\d{2})(T\d{6}Z?)?)");
  std::smatch m;
  if (!std::regex_match(value, m, form)) return false;
  return ical::is_real_date(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]));
}

// True when the file is one well-formed UTF-8 VCALENDAR (balanced BEGIN and
// END, nothing outside it) and each of its VEVENTs has UID, DTSTAMP and
// DTSTART, with DTSTART and the ordering date real dates.
bool eligible(const std::string& text, std::string* why) {
  // The comma operator stores the reason first and then returns false; the other refusals below do
  // the same.
  if (utf8_first_invalid(text) != std::string::npos) return *why = "not UTF-8", false;
  int calendars = 0;
  std::vector<std::string> open;
  // 0 while outside an event, otherwise the size of the open stack with that VEVENT on top. With
  // VCALENDAR and VEVENT open it is 2; a VALARM inside makes the stack 3, so the alarm's own lines
  // are not taken for the event's.
  std::size_t vevent_depth = 0;
  std::map<std::string, std::string> props;
  for (const std::string& line : unfolded_lines(text)) {
    if (line.empty()) continue;
    const std::string name = upper_name(line);
    const std::string value = line.find(':') == std::string::npos ? "" : line.substr(line.find(':') + 1);
    std::string v = value;
    for (char& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Runs before the branches below, so an END always finds something on the stack and
    // open.back() is valid. It also refuses a second VCALENDAR after the first has closed.
    if (open.empty() && !(name == "BEGIN" && v == "VCALENDAR" && calendars == 0))
      return *why = "content outside one VCALENDAR", false;
    if (name == "BEGIN") {
      if (open.empty()) ++calendars;
      open.push_back(v);
      if (v == "VEVENT" && vevent_depth == 0) {
        vevent_depth = open.size();
        props.clear();
      }
    } else if (name == "END") {
      if (open.back() != v) return *why = "unbalanced BEGIN/END", false;
      if (open.size() == vevent_depth) {
        for (const char* need : {"UID", "DTSTAMP", "DTSTART"})
          if (!props.count(need)) return *why = std::string("an event lacks ") + need, false;
        // The ordering date is CREATED when the event has one, otherwise DTSTAMP, which the loop
        // above has already found present.
        const std::string& order = props.count("CREATED") ? props["CREATED"] : props["DTSTAMP"];
        if (!real_date(props["DTSTART"]) || !real_date(order)) return *why = "an event date is no date", false;
        vevent_depth = 0;
      }
      // Keeps the first value when a property is repeated.
      open.pop_back();
    } else if (open.size() == vevent_depth && !props.count(name)) {
      props[name] = value;
    }
  }
  // Catches a text without a calendar and one that breaks off before its last END.
  if (calendars != 1 || !open.empty()) return *why = "not exactly one complete VCALENDAR", false;
  return true;
}

using Snapshot = std::map<std::tuple<int, int, int, std::string>,
                          std::tuple<std::string, std::string, std::string, std::string, std::tuple<int, int, int>>>;

// The date is part of the key, so an event that moves to another day in the round trip shows up as
// a difference. The values are copies and stay valid when the tables are loaded again.
Snapshot snapshot() {
  Snapshot s;
  for (const auto& [date, day] : EventsTable)
    for (const auto& [uid, r] : day)
      s[{date.year, date.month, date.day, uid}] = {r->calendar, r->summary, r->description, r->category,
                                                   r->orderby.as_tuple()};
  return s;
}

class CorpusTest : public StoreTest {};

TEST_F(CorpusTest, EligibleFilesLoadAndSurviveASave) {
  int eligible_files = 0, loaded = 0;
  std::vector<std::string> failures;
  for (const auto& entry : fs::recursive_directory_iterator(MOBRIN_CORPUS_DIR)) {
    if (entry.path().extension() != ".ics") continue;
    const std::string text = slurp(entry.path());
    std::string why;
    if (!eligible(text, &why)) continue;
    ++eligible_files;
    const std::string label = entry.path().parent_path().filename().string() + "/" + entry.path().filename().string();
    // Each round starts with an empty folder, so the tables reflect this one file.
    fs::remove_all(calendars);
    fs::create_directory(calendars);
    spit(calendars / "corpus.ics", text);
    settings({});
    std::vector<UnreadableCalendar> skipped;
    traced([&] { skipped = parse_ics_files(); });
    // Load failures are collected and reported after the loop, so one bad file does not hide the
    // rest.
    if (!skipped.empty()) {
      failures.push_back(label + ": " + skipped.front().error.message);
      continue;
    }
    ++loaded;
    const Snapshot before = snapshot();
    // Nothing was edited, and an unchanged calendar is not written, so it must be marked as
    // changed for the save to run.
    CalendarsDirty.set("corpus.ics", true);
    traced([] { generate_ics_files(); });
    EXPECT_FALSE(*CalendarsDirty.find("corpus.ics")) << label;
    settings({});
    traced([&] { skipped = parse_ics_files(); });
    if (!skipped.empty()) {
      ADD_FAILURE() << label << ": the saved file does not load: " << skipped.front().error.message;
      continue;
    }
    const Snapshot after = snapshot();
    // The assertion on the size comes first because begin() may only be read when there is an
    // entry; element 1 of the value is the summary.
    if (before.empty()) {
      // A calendar without events is saved with the generated sole event.
      ASSERT_EQ(after.size(), 1u) << label;
      EXPECT_EQ(std::get<1>(after.begin()->second), "Mobrin-generated event") << label;
    } else {
      EXPECT_EQ(after, before) << label;
    }
  }
  for (const auto& f : failures) ADD_FAILURE() << f;
  // With no eligible files the count check below would pass as 0 equal to 0.
  ASSERT_GT(eligible_files, 0) << "the corpus is where the build expects it";
  EXPECT_EQ(loaded, eligible_files);
  EXPECT_TRUE(reporter.popups.empty());
}

// Every corpus file that reads as one calendar opens, whatever its events
// hold (those without a usable start date are kept but not shown).
TEST_F(CorpusTest, EveryFileThatReadsAsOneCalendarOpens) {
  int calendars_read = 0, opened = 0;
  for (const auto& entry : fs::recursive_directory_iterator(MOBRIN_CORPUS_DIR)) {
    if (entry.path().extension() != ".ics") continue;
    const std::string text = slurp(entry.path());
    // Here the parser itself decides which files count; one it refuses is skipped without a
    // failure.
    try {
      ical::parse_calendar(std::string_view(text));
    } catch (const ical::ParseError&) {
      continue;
    }
    ++calendars_read;
    fs::remove_all(calendars);
    fs::create_directory(calendars);
    spit(calendars / "corpus.ics", text);
    settings({});
    std::vector<UnreadableCalendar> skipped;
    traced([&] { skipped = parse_ics_files(); });
    if (skipped.empty()) {
      ++opened;
      continue;
    }
    ADD_FAILURE() << entry.path() << ": " << skipped.front().error.message;
  }
  std::cout << calendars_read << " corpus files read as one calendar; " << opened << " open\n";
  // A parser that refused far too many files would only make the loop skip them, so this lower
  // limit is what would reveal it.
  EXPECT_GT(opened, 300);
}

}  // namespace
