// The quick ways of stepping a repeat rule give exactly the dates libical
// gives when it steps the rule from the event's real start: starting the
// iterator near the range, and sharing the days of rules written alike
// between events. libical stepping from the start is the judge here, as it
// is the implementation of the rules; the agenda's reference test judges
// the whole against an independent one.
#include "store/recurrence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "ical/datetime.h"
#include "store/civil_time.h"
#include "store/zones.h"

namespace {

using mobrin::CivilSeconds;
using mobrin::RecurrenceRule;
using mobrin::SECONDS_PER_DAY;
using mobrin::SharedRuleDates;

CivilSeconds at(const std::string& text) {
  const auto v = ical::parse_date_or_datetime(text);
  EXPECT_TRUE(v) << text;
  return v ? mobrin::civil_seconds(*v) : 0;
}

std::string shown(CivilSeconds s) {
  const ical::DateTimeValue v = mobrin::civil_value(s, true);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", v.year, v.month, v.day, v.hour, v.minute);
  return text;
}

std::vector<std::string> shown(const std::vector<CivilSeconds>& starts) {
  std::vector<std::string> out;
  for (CivilSeconds s : starts) out.push_back(shown(s));
  return out;
}

struct Case {
  const char* rule;
  bool shared;  // whether events with this rule share their days
};

// Rule shapes at every frequency: INTERVAL alignment, BYDAY with and
// without ordinals, month days that some months lack (31, -1, 29 February),
// BYSETPOS, WKST, BYYEARDAY and BYWEEKNO; COUNTs that end before, in and
// after the ranges; and rules that are not shared (UNTIL, times of day) so
// that their quick start is judged too.
const Case CASES[] = {
    {"FREQ=DAILY", true},
    {"FREQ=DAILY;INTERVAL=3", true},
    {"FREQ=DAILY;INTERVAL=10;BYDAY=SA", true},
    {"FREQ=DAILY;BYDAY=MO,WE,FR", true},
    {"FREQ=DAILY;BYMONTHDAY=31", true},
    {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29", true},
    {"FREQ=WEEKLY", true},
    {"FREQ=WEEKLY;INTERVAL=2", true},
    {"FREQ=WEEKLY;INTERVAL=3;BYDAY=TU,TH", true},
    {"FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=SU,SA", true},
    {"FREQ=WEEKLY;INTERVAL=2;WKST=TH;BYDAY=MO,FR", true},
    {"FREQ=WEEKLY;BYDAY=MO,TH;BYSETPOS=-1", true},
    {"FREQ=WEEKLY;BYMONTH=6,7", true},
    {"FREQ=MONTHLY", true},
    {"FREQ=MONTHLY;INTERVAL=3", true},
    {"FREQ=MONTHLY;BYMONTHDAY=15", true},
    {"FREQ=MONTHLY;BYMONTHDAY=31", true},
    {"FREQ=MONTHLY;BYMONTHDAY=-1", true},
    {"FREQ=MONTHLY;BYMONTHDAY=1,-1", true},
    {"FREQ=MONTHLY;INTERVAL=5;BYMONTHDAY=31", true},
    {"FREQ=MONTHLY;BYDAY=2TU", true},
    {"FREQ=MONTHLY;BYDAY=-1FR", true},
    {"FREQ=MONTHLY;INTERVAL=2;BYDAY=1SU,3SU", true},
    {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", true},
    {"FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13", true},
    {"FREQ=MONTHLY;BYMONTH=1,4,7,10;BYMONTHDAY=31", true},
    {"FREQ=YEARLY", true},
    {"FREQ=YEARLY;INTERVAL=4", true},
    {"FREQ=YEARLY;BYMONTH=2", true},
    {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1", true},
    {"FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", true},
    {"FREQ=YEARLY;INTERVAL=2;BYMONTH=11;BYDAY=4TH", true},
    {"FREQ=YEARLY;INTERVAL=3;BYMONTH=1,7;BYMONTHDAY=31", true},
    {"FREQ=YEARLY;BYMONTHDAY=1", true},
    {"FREQ=YEARLY;BYYEARDAY=100,-1", true},
    {"FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", true},
    {"FREQ=YEARLY;BYDAY=20MO", true},
    {"FREQ=YEARLY;BYMONTH=6;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1,-1", true},
    {"FREQ=WEEKLY;COUNT=10;BYDAY=MO,WE", true},
    {"FREQ=DAILY;COUNT=5;INTERVAL=2", true},
    {"FREQ=MONTHLY;COUNT=40;BYMONTHDAY=31", true},
    {"FREQ=MONTHLY;COUNT=200;BYDAY=-1FR", true},
    {"FREQ=WEEKLY;COUNT=1000;INTERVAL=2;BYDAY=TU", true},
    {"FREQ=YEARLY;COUNT=4;BYMONTH=2;BYMONTHDAY=29", true},
    {"FREQ=YEARLY;COUNT=30;BYMONTH=3;BYDAY=-1SU", true},
    {"freq=weekly;count=12;byday=tu,th", true},  // libical reads names in any case
    {"FREQ=DAILY;BYHOUR=9,17", false},
    {"FREQ=MONTHLY;UNTIL=20221231T225959Z", false},
    {"FREQ=WEEKLY;UNTIL=20190331T013000Z;BYDAY=SU", false},
    {"FREQ=YEARLY;UNTIL=20200229", false},
};

// Starts on every weekday, on the 31st, on 29 February, at midnight, late
// in the evening and in the hour a change to summer time skips in Europe;
// most of them do not match most rules, which RFC 5545 still makes the
// first date.
const char* const STARTS[] = {
    "19991231",        "20000103T080000", "20000131",        "20000229T093000", "20000304T000000",
    "20001015T234500", "20010325T023000", "20030806",        "20041231T120000", "20090701T070000",
    "20120229",        "20130102T183000",
};

// Ranges a month window, a page turn, a jump across years and an agenda
// would ask for, in an order that makes the kept days grow and move.
const char* const RANGES[][2] = {
    {"20130301T093000", "20130412T000000"}, {"20130405T000000", "20130520T235959"},
    {"20261129T000000", "20270109T235959"}, {"20010101T000000", "20011231T235959"},
    {"20120201T000000", "20120315T000000"}, {"20300901T000000", "20310115T120000"},
    {"20000101T000000", "20050101T000000"},
};

const CivilSeconds LAST = at("20310201T000000");

TEST(Recurrence, QuickStartsAndSharedDaysEqualSteppingFromTheStart) {
  const auto berlin = mobrin::zone_from_name("Europe/Berlin");
  ASSERT_TRUE(berlin);
  int shared_rules = 0, dated = 0;
  for (const Case& c : CASES) {
    const RecurrenceRule rule(c.rule);
    ASSERT_TRUE(rule.valid()) << c.rule;
    SharedRuleDates shared;  // one for all the events with this rule
    for (const char* start_text : STARTS) {
      const CivilSeconds start = at(start_text);
      const bool is_date = std::string(start_text).size() == 8;
      const mobrin::Zone* zone = is_date ? nullptr : berlin.get();
      SCOPED_TRACE(std::string(c.rule) + " from " + start_text);
      EXPECT_EQ(rule.shape(start).has_value(), c.shared);
      shared_rules += rule.shape(start).has_value();

      std::vector<CivilSeconds> all;  // libical stepping from the start
      rule.expand(start, is_date, zone, start, LAST, [&all](CivilSeconds s) { all.push_back(s); });
      dated += !all.empty();  // 29 February from a 31st has none, rightly

      for (const auto& range : RANGES) {
        const CivilSeconds from = at(range[0]), to = at(range[1]);
        SCOPED_TRACE(std::string(range[0]) + " to " + range[1]);
        std::vector<CivilSeconds> want;
        for (CivilSeconds s : all)
          if (s >= from && s <= to) want.push_back(s);
        std::vector<CivilSeconds> quick, memo;
        rule.expand(start, is_date, zone, from, to, [&quick](CivilSeconds s) { quick.push_back(s); });
        shared.expand(rule, start, is_date, zone, from, to, [&memo](CivilSeconds s) { memo.push_back(s); });
        EXPECT_EQ(shown(quick), shown(want));
        EXPECT_EQ(shown(memo), shown(want));
      }
    }
  }
  EXPECT_GT(shared_rules, 0);
  EXPECT_GT(dated, static_cast<int>(std::size(CASES) * std::size(STARTS)) * 9 / 10);
}

// Each start's own period is stepped once for all starts that lie alike in
// it (the same weekday, or day of a month of the same length, ...). Starts
// on every day around two new years (one in a leap year) and the ends of
// 30-day months, all-day and timed in turn, each asked from its start and
// from a few days later to a week past its own period: the dates equal
// libical's stepping from that very start, for every shared rule above.
TEST(Recurrence, OwnPeriodsSharedBetweenStartsEqualSteppingFromEachStart) {
  const char* const WINDOWS[][2] = {
      {"20111220", "20120305"}, {"20141220", "20150305"}, {"20130424", "20130503"},
      {"20130924", "20131003"}, {"20000220", "20000302"},
  };
  for (const Case& c : CASES) {
    if (!c.shared) continue;
    const RecurrenceRule rule(c.rule);
    SharedRuleDates shared;
    bool timed = false;
    for (const auto& window : WINDOWS)
      for (CivilSeconds day = at(window[0]); day <= at(window[1]); day += SECONDS_PER_DAY) {
        timed = !timed;
        const CivilSeconds start = day + (timed ? 17 * 3600 + 45 * 60 : 0);
        SCOPED_TRACE(std::string(c.rule) + " from " + shown(start) + (timed ? "" : " (all day)"));
        const auto shape = rule.shape(start);
        ASSERT_TRUE(shape);
        const CivilSeconds to = shape->settled + 7 * SECONDS_PER_DAY;
        std::vector<CivilSeconds> all;
        rule.expand(start, !timed, nullptr, start, to, [&all](CivilSeconds s) { all.push_back(s); });
        for (const CivilSeconds from : {start, start + 3 * SECONDS_PER_DAY}) {
          std::vector<CivilSeconds> want, got;
          for (CivilSeconds s : all)
            if (s >= from) want.push_back(s);
          shared.expand(rule, start, !timed, nullptr, from, to, [&got](CivilSeconds s) { got.push_back(s); });
          EXPECT_EQ(shown(got), shown(want));
        }
      }
  }
}

TEST(Recurrence, SharedDaysKeepEachEventsTimeOfDayAndItsOwnFirstDates) {
  // Two events by one rule, on other days and at other times, asked for in
  // turn: each gets its own time, and the later one nothing before its start.
  const RecurrenceRule rule("FREQ=MONTHLY;BYMONTHDAY=15");
  SharedRuleDates shared;
  auto ask = [&](const char* start, const char* from, const char* to) {
    std::vector<CivilSeconds> got;
    shared.expand(rule, at(start), false, nullptr, at(from), at(to), [&got](CivilSeconds s) { got.push_back(s); });
    return shown(got);
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(ask("20000115T090000", "20260101T000000", "20260331T235959"),
            (V{"2026-01-15 09:00", "2026-02-15 09:00", "2026-03-15 09:00"}));
  EXPECT_EQ(ask("20251120T181500", "20251201T000000", "20260331T235959"),
            (V{"2025-12-15 18:15", "2026-01-15 18:15", "2026-02-15 18:15", "2026-03-15 18:15"}));
  EXPECT_EQ(ask("20000115T090000", "20260115T090000", "20260215T085959"), (V{"2026-01-15 09:00"}));
}

}  // namespace
