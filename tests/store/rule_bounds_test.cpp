// Repeat rules that libical would step without end or cannot read: each is
// recognised before any stepping, or stepped by our own day-by-day code
// (rules finer than a day), with the work of one question bounded. Where
// libical can step a rule finer than a day in a reasonable time, its dates
// from the real start are the judge of ours.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ical/datetime.h"
#include "store/civil_time.h"
#include "store/recurrence.h"

namespace {

using mobrin::CivilSeconds;
using mobrin::RecurrenceRule;
using mobrin::SECONDS_PER_DAY;

CivilSeconds at(const std::string& text) {
  const auto v = ical::parse_date_or_datetime(text);
  EXPECT_TRUE(v) << text;
  return v ? mobrin::civil_seconds(*v) : 0;
}

std::vector<CivilSeconds> ours(const RecurrenceRule& rule, CivilSeconds start, CivilSeconds from, CivilSeconds to,
                               bool* complete = nullptr) {
  std::vector<CivilSeconds> got;
  const bool done = rule.expand(start, false, nullptr, from, to, [&got](CivilSeconds s) { got.push_back(s); });
  if (complete) *complete = done;
  return got;
}

std::string shown(CivilSeconds s) {
  const ical::DateTimeValue v = mobrin::civil_value(s, true);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", v.year, v.month, v.day, v.hour, v.minute, v.second);
  return text;
}

std::string joined(const std::vector<CivilSeconds>& starts) {
  std::string out;
  for (CivilSeconds s : starts) out += (out.empty() ? "" : ",") + shown(s);
  return out;
}

struct Job {
  std::string rule, start, from, to;
};

// The starts python3-dateutil's rrule gives each job, stepping from the
// real start: one line each, as joined() writes ours.
std::vector<std::string> dateutils(const std::vector<Job>& jobs) {
  char path[] = "/tmp/mobrin-rrule-jobs-XXXXXX";
  const int fd = ::mkstemp(path);
  EXPECT_GE(fd, 0);
  std::string text;
  for (const Job& j : jobs) text += j.rule + "\t" + j.start + "\t" + j.from + "\t" + j.to + "\n";
  EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
  const std::string command = std::string("/usr/bin/python3 '") + MOBRIN_SOURCE_DIR + "/tests/probe/rrule_probe.py' " + path;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  char buf[4096];
  std::size_t n;
  while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
  pipe.reset();
  ::unlink(path);
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(out.substr(at, end - at));
  return lines;
}

TEST(RuleBounds, RulesThatCannotBeUsedAreNamedWithTheReason) {
  const struct {
    const char* rule;
    const char* says;
  } cases[] = {
      {"FREQ=FORTNIGHTLY", "cannot be read"},
      {"FREQ=MONTHLY;BYDAY=99MO", "cannot be read"},
      {"FREQ=DAILY;FOO=BAR", "cannot be read"},
      {"FREQ=DAILY;COUNT=0", "cannot be read"},
      {"FREQ=DAILY;COUNT=-3", "cannot be read"},
      {"FREQ=DAILY;INTERVAL=0", "cannot be read"},
      {"FREQ=DAILY;BYHOUR=24", "cannot be read"},
      {"FREQ=YEARLY;BYMONTHDAY=32", "cannot be read"},
      {"FREQ=HOURLY;BYDAY=1MO", "a numbered BYDAY is only for a monthly or yearly rule"},
      {"FREQ=MINUTELY;BYWEEKNO=3", "BYWEEKNO is only for a yearly rule"},
      // No day of any year passes these, at any frequency.
      {"FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=31", "can never give a date"},
      {"FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30", "can never give a date"},
      {"FREQ=HOURLY;BYMONTH=4,6,9,11;BYMONTHDAY=-31", "can never give a date"},
      {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=31", "can never give a date"},
      {"FREQ=YEARLY;BYMONTH=6;BYYEARDAY=1", "can never give a date"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const RecurrenceRule rule(c.rule);
    EXPECT_FALSE(rule.valid());
    const auto text = rule.problem_text(c.rule);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(c.says), std::string::npos) << *text;
    EXPECT_NE(text->find(c.rule), std::string::npos) << *text;
  }
  // Rare but possible: 29 February, the 31st in months that have one.
  for (const char* fine : {"FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=29", "FREQ=DAILY;BYMONTH=1,2;BYMONTHDAY=31",
                           "FREQ=YEARLY;BYYEARDAY=366", "FREQ=MONTHLY;BYDAY=5FR;BYMONTH=2"}) {
    const RecurrenceRule rule(fine);
    EXPECT_TRUE(rule.valid()) << fine;
    EXPECT_FALSE(rule.problem_text(fine)) << fine;
  }
}

TEST(RuleBounds, StepsThatNeverMeetTheAllowedTimesGiveNoDate) {
  // Every other hour from an even hour never reaches 01:00; every 2
  // seconds from an even second never an odd one.
  EXPECT_FALSE(RecurrenceRule("FREQ=HOURLY;INTERVAL=2;BYHOUR=1").can_give_dates(at("20261201T080000")));
  EXPECT_TRUE(RecurrenceRule("FREQ=HOURLY;INTERVAL=2;BYHOUR=1").can_give_dates(at("20261201T090000")));
  EXPECT_FALSE(RecurrenceRule("FREQ=SECONDLY;INTERVAL=2;BYSECOND=1,3").can_give_dates(at("20261201T080000")));
  EXPECT_FALSE(RecurrenceRule("FREQ=MINUTELY;INTERVAL=60;BYMINUTE=30").can_give_dates(at("20261201T080000")));
  // 25 hours drifts through every hour of the day.
  EXPECT_TRUE(RecurrenceRule("FREQ=HOURLY;INTERVAL=25;BYHOUR=1").can_give_dates(at("20261201T080000")));
  const RecurrenceRule never("FREQ=MINUTELY;INTERVAL=60;BYMINUTE=30");
  EXPECT_TRUE(ours(never, at("20261201T080000"), at("20261201T000000"), at("20271231T000000")).empty());
}

// libical's own stepping of such rules misplaces some dates (a MINUTELY
// rule with BYHOUR drifts by minutes; an HOURLY one skips its first day's
// first hour), so the judge here is python3-dateutil.
TEST(RuleBounds, RulesFinerThanADayGiveTheDatesOfAnIndependentImplementation) {
  const char* const rules[] = {
      "FREQ=HOURLY",
      "FREQ=HOURLY;INTERVAL=5;BYDAY=MO,SA",
      "FREQ=HOURLY;INTERVAL=3;BYMINUTE=0,20,40",
      "FREQ=HOURLY;BYHOUR=8,12,17;BYMINUTE=15;BYSECOND=0,30",
      "FREQ=HOURLY;INTERVAL=25",
      "FREQ=MINUTELY;INTERVAL=17;BYHOUR=9,10",
      "FREQ=MINUTELY;INTERVAL=90;BYMONTHDAY=1,15,-1",
      "FREQ=MINUTELY;BYHOUR=23;BYMINUTE=59;BYSECOND=0,59",
      "FREQ=SECONDLY;INTERVAL=7;BYHOUR=3;BYMINUTE=5",
      "FREQ=SECONDLY;INTERVAL=3600;BYMONTH=3;BYDAY=SU",
      "FREQ=HOURLY;BYYEARDAY=-1,60;BYHOUR=0,23",
      "FREQ=HOURLY;COUNT=50;INTERVAL=7",
      "FREQ=MINUTELY;COUNT=30;BYHOUR=9;BYMINUTE=0,10,20,30,40,50",
      "FREQ=HOURLY;UNTIL=20270301T120000;INTERVAL=13",
      "FREQ=HOURLY;BYMINUTE=0,30;BYSETPOS=-1",
      "FREQ=MINUTELY;INTERVAL=30;BYSECOND=10,20,30;BYSETPOS=1,3",
  };
  const char* const starts[] = {"20261230T221530", "20270227T000000", "20270313T070707"};
  const char* const ranges[][2] = {
      {"20261201T000000", "20270105T000000"}, {"20270225T120000", "20270305T000000"},
      {"20270301T000000", "20270401T000000"}};
  std::vector<Job> jobs;
  std::vector<std::string> mine;
  for (const char* text : rules) {
    const RecurrenceRule rule(text);
    ASSERT_TRUE(rule.valid()) << text;
    for (const char* start : starts)
      for (const auto& range : ranges) {
        jobs.push_back({text, start, range[0], range[1]});
        bool complete = false;
        mine.push_back(joined(ours(rule, at(start), at(range[0]), at(range[1]), &complete)));
        EXPECT_TRUE(complete) << text << " from " << start;
      }
  }
  const std::vector<std::string> theirs = dateutils(jobs);
  ASSERT_EQ(theirs.size(), jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i)
    EXPECT_EQ(mine[i], theirs[i]) << jobs[i].rule << " from " << jobs[i].start << ", asked " << jobs[i].from
                                  << " to " << jobs[i].to;
}

TEST(RuleBounds, AnEndlessRuleOfSecondsStopsAtABoundAndSaysSo) {
  const RecurrenceRule rule("FREQ=SECONDLY");
  bool complete = true;
  const auto got = ours(rule, at("20261201T000000"), at("20261201T000000"), at("20261231T235959"), &complete);
  EXPECT_FALSE(complete);
  ASSERT_FALSE(got.empty());
  // The seconds worked out are the first ones, in order, every one of them.
  EXPECT_EQ(got.front(), at("20261201T000000"));
  EXPECT_EQ(got.back() - got.front(), static_cast<CivilSeconds>(got.size()) - 1);
  // A month of them is more than one question may show, but ten minutes are not.
  bool ten_minutes = false;
  EXPECT_EQ(ours(rule, at("20261201T000000"), at("20261201T100000"), at("20261201T100959"), &ten_minutes).size(),
            600u);
  EXPECT_TRUE(ten_minutes);
}

TEST(RuleBounds, AHugeCountIsNotSteppedFromAStartCenturiesBack) {
  // The COUNT cannot end the rule before the range, so the stepping starts
  // near it: the same dates as without the COUNT, and complete.
  const RecurrenceRule counted("FREQ=HOURLY;COUNT=2147483647"), endless("FREQ=HOURLY");
  for (const char* start : {"19000101T000000", "17000101T120000", "00010101T000000"}) {
    SCOPED_TRACE(start);
    bool complete = false;
    const auto got = ours(counted, at(start), at("20261201T000000"), at("20261231T235959"), &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(got.size(), 31u * 24u);
    EXPECT_EQ(got, ours(endless, at(start), at("20261201T000000"), at("20261231T235959")));
  }
  // A COUNT that does end within the range still ends it.
  const RecurrenceRule few("FREQ=DAILY;COUNT=3");
  EXPECT_EQ(ours(few, at("20261230T090000"), at("20261201T000000"), at("20270131T000000")).size(), 3u);
}

TEST(RuleBounds, DatesGoOnPastLibicalsLastYear) {
  // libical steps nothing past 2582; these come from the same rule stepped
  // 400 years (a whole Gregorian cycle) earlier.
  const struct {
    const char* rule;
    const char* start;
    const char* from;
    const char* to;
    std::vector<const char*> want;
  } cases[] = {
      {"FREQ=DAILY", "00010101T090000", "25821231T000000", "25830102T235959",
       {"25821231T090000", "25830101T090000", "25830102T090000"}},
      {"FREQ=WEEKLY;BYDAY=FR", "20261204T180000", "99991201T000000", "99991231T235959",
       {"99991203T180000", "99991210T180000", "99991217T180000", "99991224T180000", "99991231T180000"}},
      {"FREQ=MONTHLY;BYMONTHDAY=-1", "20260131T080000", "30000101T000000", "30000331T235959",
       {"30000131T080000", "30000228T080000", "30000331T080000"}},  // 3000 is no leap year
      {"FREQ=YEARLY", "20000229T120000", "28000101T000000", "28081231T235959",
       {"28000229T120000", "28040229T120000", "28080229T120000"}},
      {"FREQ=DAILY;INTERVAL=2", "25821230T060000", "25821230T000000", "25830105T000000",
       {"25821230T060000", "25830101T060000", "25830103T060000"}},
      // INTERVALs that do not divide 400 years: stepped from a start a
      // whole number of them on.
      {"FREQ=DAILY;INTERVAL=5", "20261217T090000", "50000301T000000", "50000315T235959",
       {"50000301T090000", "50000306T090000", "50000311T090000"}},
      {"FREQ=WEEKLY;INTERVAL=4", "20261214T000000", "70000601T000000", "70000731T235959",
       {"70000609T000000", "70000707T000000"}},
      {"FREQ=MONTHLY;UNTIL=26000301T000000", "25991215T100000", "25991201T000000", "26001231T000000",
       {"25991215T100000", "26000115T100000", "26000215T100000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + " from " + c.start);
    const RecurrenceRule rule(c.rule);
    std::vector<CivilSeconds> want;
    for (const char* w : c.want) want.push_back(at(w));
    bool complete = false;
    EXPECT_EQ(ours(rule, at(c.start), at(c.from), at(c.to), &complete), want);
    EXPECT_TRUE(complete);
  }
}

}  // namespace
