// Repeat rules written to hurt: rules that can never give a date, rules
// finer than a day without end, COUNTs too large to step, BYSETPOS at every
// frequency, dates past libical's last year (2582), and rule texts that
// cannot be read. Each agenda must end, show what can be shown, and name
// what cannot once; the dates are judged by the independent implementation
// (python3-recurring-ical-events) where it can compute them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "agenda/agenda_run.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using agendatest::AgendaFolder;
using agendatest::fixture;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string summary_of(const std::string& line) { return line.substr(line.rfind('\t') + 1); }

std::map<std::string, int> per_summary(const std::string& out) {
  std::map<std::string, int> n;
  for (const std::string& line : lines_of(out)) ++n[summary_of(line)];
  return n;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(HostileRules, RulesThatCannotBeSteppedEndShowWhatTheyCanAndAreNamedOnce) {
  AgendaFolder folder;
  folder.add(fixture("rule_bombs.ics"));
  const auto r = folder.run({"2026-12-01", "2026-12-31"}, "UTC");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, int> n = per_summary(r.out);
  auto count = [&n](const char* summary) { return n.count(summary) ? n.at(summary) : 0; };
  EXPECT_EQ(count("Dentist"), 1);
  // A COUNT larger than the hours since its start changes nothing: every hour.
  EXPECT_EQ(count("Huge count"), 31 * 24);
  EXPECT_EQ(count("From 1700"), 31 * 24);
  // Bounded: some seconds shown, far from a month of them.
  EXPECT_GT(count("Every second"), 0);
  EXPECT_LT(count("Every second"), 31 * 86400 / 10);
  EXPECT_EQ(count_of(r.err, "\"Every second\": not all of its repeats could be worked out"), 1) << r.err;
  EXPECT_LE(count("Every second"), 96);  // all on its first day, which shows one every quarter hour at most

  const struct {
    const char* summary;
    const char* why;
  } once[] = {
      {"Never second", "can never give a date"}, {"Never minute", "can never give a date"},
      {"Never hour", "can never give a date"},   {"Misaligned", "can never give a date"},
      {"Fortnightly", "cannot be read"},         {"Ninety-nine", "cannot be read"},
      {"Foo", "cannot be read"},                 {"Count zero", "cannot be read"},
  };
  for (const auto& c : once) {
    SCOPED_TRACE(c.summary);
    EXPECT_EQ(count(c.summary), 1);  // its start, the first date RFC 5545 gives it
    const std::string named = std::string("rule_bombs.ics: event \"") + c.summary + "\": repeat rule";
    EXPECT_EQ(count_of(r.err, named), 1) << r.err;
    const std::size_t at = r.err.find(named);
    if (at != std::string::npos) {
      EXPECT_NE(r.err.find(c.why, at), std::string::npos) << r.err;
    }
  }

  // A wider range ends too, and still names each once.
  const auto wide = folder.run({"2026-01-01", "2027-12-31"}, "UTC");
  ASSERT_EQ(wide.status, 0) << wide.err;
  EXPECT_EQ(per_summary(wide.out)["Huge count"], 730 * 24);
  EXPECT_EQ(count_of(wide.err, "\"Every second\": not all of its repeats"), 1) << wide.err;
}

TEST(HostileRules, ADayShowsAtMostOneDateOfAnEventEveryQuarterHourAndSaysSo) {
  AgendaFolder folder;
  folder.add(fixture("many_a_day.ics"));
  const auto r = folder.run({"2026-12-01", "2026-12-02"}, "UTC");
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::vector<std::string>> times;  // "date summary" -> start times, in agenda order
  for (const std::string& line : lines_of(r.out)) times[line.substr(0, 10) + " " + summary_of(line)].push_back(line);
  for (const char* day : {"2026-12-01", "2026-12-02"}) {
    SCOPED_TRACE(day);
    const std::vector<std::string>& ten = times[std::string(day) + " Every ten minutes"];
    ASSERT_EQ(ten.size(), 96u);
    // The first 96 of the day's 144, none skipped: 00:00 to 15:50.
    EXPECT_NE(ten.front().find("00:00"), std::string::npos) << ten.front();
    EXPECT_NE(ten.back().find("15:50"), std::string::npos) << ten.back();
    EXPECT_EQ(times[std::string(day) + " Every quarter hour"].size(), 96u);  // exactly the most: all shown
  }
  EXPECT_EQ(count_of(r.err, "\"Every ten minutes\": repeats more than 96 times a day"), 1) << r.err;
  EXPECT_EQ(count_of(r.err, "Every quarter hour"), 0) << r.err;
}

// (date, summary) pairs of ours and of the reference for one file and range.
using Pairs = std::multiset<std::pair<std::string, std::string>>;

Pairs ours(const fs::path& file, const std::string& from, const std::string& to, const std::string& tz) {
  AgendaFolder folder;
  folder.add(file);
  const auto r = folder.run({from, to}, tz);
  EXPECT_EQ(r.status, 0) << r.err;
  Pairs p;
  for (const std::string& line : lines_of(r.out)) p.insert({line.substr(0, 10), summary_of(line)});
  return p;
}

Pairs reference(const fs::path& file, const std::string& from, const std::string& to, const std::string& tz) {
  testsupport::TempDir work;
  testsupport::spit(work.path() / "jobs.txt", file.string() + "\t" + from + "\t" + to + "\n");
  const fs::path script = fs::path(MOBRIN_SOURCE_DIR) / "tests" / "agenda" / "reference_agenda.py";
  const int status = agendatest::run_process({"/usr/bin/python3", script.string()}, tz, work.path() / "jobs.txt",
                                             work.path() / "ref.txt", work.path() / "ref_err.txt", 300);
  EXPECT_EQ(status, 0) << testsupport::slurp(work.path() / "ref_err.txt");
  Pairs p;
  for (const std::string& line : lines_of(testsupport::slurp(work.path() / "ref.txt"))) {
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
    EXPECT_NE(line.substr(a + 1), "unreadable") << file;
    if (b != std::string::npos) p.insert({line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return p;
}

std::string difference(const Pairs& a, const Pairs& b) {
  std::string text;
  int shown = 0;
  for (const auto& x : a)
    if (a.count(x) != b.count(x) && ++shown <= 12) text += "  " + x.first + " " + x.second + "\n";
  return text;
}

void expect_same_as_reference(const char* file, const char* from, const char* to) {
  SCOPED_TRACE(std::string(file) + " " + from + " to " + to);
  const Pairs mine = ours(fixture(file), from, to, "Europe/London");
  const Pairs ref = reference(fixture(file), from, to, "Europe/London");
  EXPECT_FALSE(ref.empty());
  EXPECT_EQ(mine, ref) << "ours only:\n" << difference(mine, ref) << "reference only:\n" << difference(ref, mine);
}

TEST(HostileRules, SetPositionsAtEveryFrequencyAgreeWithTheReference) {
  expect_same_as_reference("set_positions.ics", "2026-01-01", "2027-12-31");
  expect_same_as_reference("set_positions.ics", "2582-11-01", "2583-02-28");
  // Counted by hand as well: the first weekday of each week from a Monday,
  // and the first of two times each day.
  const Pairs mine = ours(fixture("set_positions.ics"), "2026-01-01", "2026-12-31", "Europe/London");
  EXPECT_EQ(mine.count({"2026-12-28", "Weekday first"}), 1u);
  int weekday_first = 0, twice_daily = 0;
  for (const auto& [date, summary] : mine) {
    weekday_first += summary == "Weekday first";
    twice_daily += summary == "Twice daily first";
  }
  EXPECT_EQ(weekday_first, 52);
  EXPECT_EQ(twice_daily, 365);
}

TEST(HostileRules, DatesPastLibicalsLastYearAgreeWithTheReference) {
  expect_same_as_reference("far_years.ics", "2582-12-01", "2583-02-28");
  expect_same_as_reference("far_years.ics", "2699-11-01", "2700-02-28");
  expect_same_as_reference("far_years.ics", "9998-11-01", "9999-06-30");
}

TEST(HostileRules, ADailyEventFromYearOneReachesTheLastDayAndTheAgendaWritesAsItGoes) {
  AgendaFolder folder;
  folder.add(fixture("year_one_daily.ics"));
  const auto after_2582 = folder.run({"2583-01-01", "2583-01-03"}, "UTC");
  ASSERT_EQ(after_2582.status, 0) << after_2582.err;
  EXPECT_EQ(lines_of(after_2582.out).size(), 3u) << after_2582.out;
  // Every day of a thousand years past it, in order, none twice: three
  // 400-year stretches and many written pieces (the whole 1 to 9999 is
  // timed and measured by bench/agenda_run.sh).
  const auto all = folder.run({"2583-01-01", "3582-12-31"}, "UTC");
  ASSERT_EQ(all.status, 0) << all.err;
  const std::vector<std::string> lines = lines_of(all.out);
  ASSERT_EQ(lines.size(), 365242u);
  EXPECT_EQ(lines.front().substr(0, 10), "2583-01-01");
  EXPECT_EQ(lines.back().substr(0, 10), "3582-12-31");
  const auto last = folder.run({"9999-12-29", "9999-12-31"}, "UTC");
  EXPECT_EQ(lines_of(last.out).size(), 3u) << last.out;
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i].substr(0, 10) <= lines[i - 1].substr(0, 10)) {
      ADD_FAILURE() << "out of order at line " << i << ": " << lines[i - 1] << " then " << lines[i];
      break;
    }
}

}  // namespace
