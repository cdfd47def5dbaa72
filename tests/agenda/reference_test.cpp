// `mobrin --agenda` beside an independent implementation of RFC 5545
// occurrences (Debian's python3-recurring-ical-events over python3-icalendar)
// on the real calendars of the corpus that hold repeats, zones or ends, in
// two local zones. Where the two disagree by design the file is listed
// below with the reason, and a fixture of agenda_test.cpp holds our answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "agenda/agenda_run.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using agendatest::AgendaFolder;

// Corpus files (folder/name) on which the two differ, and why ours holds.
const std::map<std::string, std::string> known_differences = {
    {"ical4j/google_aus_holidays.ics",
     "overrides of a DATE series carry DATE-TIME RECURRENCE-IDs at midnight UTC; the reference shows the "
     "date twice, we let the override replace it (date_series_utc_recurrence_id.ics)"},
    {"node-ical/recurrence-sequence.ics",
     "two overrides whose RECURRENCE-IDs match no date of the series (RFC 5545 3.8.4.4 names a date by its "
     "original start); the reference drops the series' date and one of them, we show all three "
     "(unmatched_overrides.ics)"},
    {"khal/tz_windows_format.ics",
     "its VTIMEZONE named by a Windows zone name holds other rules than that zone; RFC 5545 makes the "
     "calendar's VTIMEZONE the definition, the reference uses the name (own_vtimezone.ics)"},
    {"ical.js/rdate_exdate.ics",
     "an EXDATE;VALUE=DATE of a DATE-TIME series (RFC 5545 3.8.5.1 allows DATE values) removes that date; "
     "the reference keeps it (date_exdate.ics)"},
    {"node-ical/non-utc-until-ny.ics",
     "an UNTIL in local time on a series with a TZID is read in that zone, where it falls on the last date "
     "(RFC 5545 3.3.10: UNTIL is inclusive); the reference drops that date (until_forms.ics)"},
    {"recurring-ical-events/issue_75_range_parameter.ics",
     "RECURRENCE-ID;RANGE=THISANDFUTURE moves and changes every later date too (RFC 5545 3.8.4.4), the "
     "reference changes only the one date; and its DATE UNTIL includes that date (3.3.10), which the "
     "reference leaves out (this_and_future.ics, until_forms.ics)"},
    // Refused by our load, so only the reference shows them.
    {"ical.net/ProdID2.ics",
     "not UTF-8, the charset of RFC 5545 3.1.4; the load refuses it rather than guess (store load tests)"},
    {"khal/event_d_no_value.ics",
     "a VEVENT with no VCALENDAR around it is no iCalendar object (RFC 5545 3.4); the load refuses it"},
    {"khal/event_dt_description.ics",
     "a VEVENT with no VCALENDAR around it is no iCalendar object (RFC 5545 3.4); the load refuses it"},
};

struct Job {
  fs::path file;
  std::string name;  // folder/name in the corpus
  std::string from, to;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The corpus files with something to compute, each with a few years from
// its first DTSTART and a few recent years.
std::vector<Job> corpus_jobs() {
  static const std::regex wanted("^(RRULE|RDATE|DTEND|DURATION|BEGIN:VTIMEZONE)", std::regex::multiline);
  static const std::regex start_year("^DTSTART[^:\\n]*:([0-9]{4})", std::regex::multiline);
  std::vector<Job> jobs;
  std::vector<fs::path> files;
  for (const auto& dir : fs::directory_iterator(MOBRIN_CORPUS_DIR))
    if (dir.is_directory())
      for (const auto& f : fs::directory_iterator(dir.path()))
        if (f.path().extension() == ".ics") files.push_back(f.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    const std::string text = testsupport::slurp(f);
    if (!std::regex_search(text, wanted)) continue;
    int first = 9999;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), start_year); it != std::sregex_iterator(); ++it)
      first = std::min(first, std::stoi((*it)[1]));
    if (first == 9999 || first < 1900) continue;
    const std::string name = f.parent_path().filename().string() + "/" + f.filename().string();
    char from[16], to[16];
    std::snprintf(from, sizeof from, "%04d-01-01", first);
    std::snprintf(to, sizeof to, "%04d-12-31", first + 3);
    jobs.push_back({f, name, from, to});
    if (first + 3 < 2024) jobs.push_back({f, name, "2024-01-01", "2026-12-31"});
  }
  return jobs;
}

// The file as the reference reads it: without X-WR-TIMEZONE, which is no
// part of RFC 5545 and which the reference applies to UTC and floating
// times alike (x_wr_timezone.ics holds our reading).
std::string without_x_wr_timezone(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  bool skipping = false;
  for (std::string line; std::getline(in, line);) {
    if (skipping && !line.empty() && (line[0] == ' ' || line[0] == '\t')) continue;
    skipping = line.rfind("X-WR-TIMEZONE", 0) == 0;
    if (!skipping) out += line + "\n";
  }
  return out;
}

// Our load drops a backslash before a double quote in summaries.
std::string as_loaded(std::string summary) {
  for (std::size_t at; (at = summary.find("\\\"")) != std::string::npos;) summary.erase(at, 1);
  return summary;
}

using Pairs = std::multiset<std::pair<std::string, std::string>>;  // (date, summary)

std::string shown(const Pairs& p) {
  std::string text;
  int n = 0;
  for (const auto& [date, summary] : p) {
    if (++n > 8) return text + "  ...\n";
    text += "  " + date + " " + summary.substr(0, 60) + "\n";
  }
  return text;
}

void compare_in_zone(const std::string& tz) {
  const std::vector<Job> jobs = corpus_jobs();
  ASSERT_FALSE(jobs.empty()) << "no corpus at " << MOBRIN_CORPUS_DIR;
  testsupport::TempDir work;
  AgendaFolder folder;

  // Ours, one calendar at a time (uids repeat across the corpus).
  std::map<std::string, Pairs> ours;
  std::set<std::string> refused;
  std::string jobs_text;
  for (const Job& job : jobs) {
    if (known_differences.count(job.name)) continue;
    folder.clear_calendars();
    folder.add(job.file);
    const auto r = folder.run({job.from, job.to}, tz);
    if (r.status != 0) {
      refused.insert(job.name);  // the load refuses it; nothing to compare
      continue;
    }
    const std::string key = job.name + " " + job.from;
    ours[key];
    for (const std::string& line : lines_of(r.out)) {
      const std::size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
      ours[key].insert({line.substr(0, a), line.substr(c + 1)});
    }
    const fs::path copy = work.path() / (std::to_string(jobs_text.size()) + ".ics");
    testsupport::spit(copy, without_x_wr_timezone(testsupport::slurp(job.file)));
    jobs_text += copy.string() + "\t" + job.from + "\t" + job.to + "\t" + key + "\n";
  }

  // The reference, all files in one run.
  std::string ref_jobs;
  std::map<std::string, std::string> key_of_copy;
  for (const std::string& line : lines_of(jobs_text)) {
    const auto parts = [&] {
      std::vector<std::string> p;
      std::size_t s = 0;
      for (std::size_t t; (t = line.find('\t', s)) != std::string::npos; s = t + 1) p.push_back(line.substr(s, t - s));
      p.push_back(line.substr(s));
      return p;
    }();
    key_of_copy[parts[0] + "\t" + parts[1]] = parts[3];
    ref_jobs += parts[0] + "\t" + parts[1] + "\t" + parts[2] + "\n";
  }
  testsupport::spit(work.path() / "jobs.txt", ref_jobs);
  const fs::path script = fs::path(MOBRIN_SOURCE_DIR) / "tests" / "agenda" / "reference_agenda.py";
  // Debian's libraries belong to /usr/bin/python3; another python3 on PATH
  // may lack them.
  const int status = agendatest::run_process({"/usr/bin/python3", script.string()}, tz, work.path() / "jobs.txt",
                                             work.path() / "ref.txt", work.path() / "ref_err.txt", 600);
  ASSERT_EQ(status, 0) << testsupport::slurp(work.path() / "ref_err.txt");
  // Each job's lines carry its copy's path; its range tells the job apart.
  std::map<std::string, Pairs> reference;
  std::set<std::string> unreadable;
  std::map<std::string, std::string> range_of_copy;
  for (const std::string& line : lines_of(ref_jobs)) {
    const std::size_t a = line.find('\t');
    range_of_copy[line.substr(0, a)] = line.substr(a + 1, 10);
  }
  for (const std::string& line : lines_of(testsupport::slurp(work.path() / "ref.txt"))) {
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
    const std::string copy = line.substr(0, a);
    const std::string key = key_of_copy.at(copy + "\t" + range_of_copy.at(copy));
    if (line.substr(a + 1) == "unreadable") unreadable.insert(key);
    else reference[key].insert({line.substr(a + 1, b - a - 1), as_loaded(line.substr(b + 1))});
  }

  int compared = 0;
  for (const auto& [key, pairs] : ours) {
    if (unreadable.count(key)) continue;
    ++compared;
    const Pairs& ref = reference[key];
    if (pairs == ref) continue;
    Pairs only_ours, only_ref;
    std::set_difference(pairs.begin(), pairs.end(), ref.begin(), ref.end(),
                        std::inserter(only_ours, only_ours.end()));
    std::set_difference(ref.begin(), ref.end(), pairs.begin(), pairs.end(),
                        std::inserter(only_ref, only_ref.end()));
    std::ostringstream difference;
    difference << key << " in " << tz << ": ours only:\n" << shown(only_ours) << "reference only:\n"
               << shown(only_ref);
    ADD_FAILURE() << difference.str();
  }
  // A guard against a vacuous pass (a broken script or an empty corpus).
  EXPECT_GT(compared, 100) << "refused by our load: " << refused.size() << ", unreadable for the reference: "
                           << unreadable.size();
}

TEST(AgendaReference, CorpusAgreesInLondon) { compare_in_zone("Europe/London"); }
TEST(AgendaReference, CorpusAgreesInSydney) { compare_in_zone("Australia/Sydney"); }

}  // namespace
