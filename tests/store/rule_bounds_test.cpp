// Repeat rules that libical would step without end or cannot read: each is
// recognised before any stepping, or stepped by our own day-by-day code
// (rules finer than a day), with the work of one question bounded. Where
// libical can step a rule finer than a day in a reasonable time, its dates
// from the real start are the judge of ours.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <memory>
#include <string>
#include <vector>

#include "ical/datetime.h"
#include "store/civil_time.h"
#include "store/libical_time.h"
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

// libical stepping the rule from the real start, within [from, to].
std::vector<CivilSeconds> libicals(const std::string& text, CivilSeconds start, CivilSeconds from, CivilSeconds to) {
  std::vector<CivilSeconds> got;
  const icalrecurrencetype r = icalrecurrencetype_from_string(text.c_str());
  std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> it(
      icalrecur_iterator_new(r, mobrin::libical_time(start, false)), icalrecur_iterator_free);
  EXPECT_TRUE(it) << text;
  for (int step = 0; it && step < 5'000'000; ++step) {
    const icaltimetype t = icalrecur_iterator_next(it.get());
    if (icaltime_is_null_time(t)) break;
    ical::DateTimeValue v;
    v.year = t.year, v.month = t.month, v.day = t.day, v.has_time = true;
    v.hour = t.hour, v.minute = t.minute, v.second = t.second;
    const CivilSeconds s = mobrin::civil_seconds(v);
    if (s > to) break;
    if (s >= from) got.push_back(s);
  }
  icalerror_clear_errno();
  return got;
}

TEST(RuleBounds, RulesThatCannotBeUsedAreNamedWithTheReason) {
  const struct {
    const char* rule;
    const char* says;
  } cases[] = {
      {"FREQ=FORTNIGHTLY", "cannot be read"},
      {"FREQ=MONTHLY;BYDAY=99MO", "cannot be read"},
      {"FREQ=DAILY;FOO=BAR", "cannot be read"},
      {"FREQ=DAILY;COUNT=0", "COUNT=0 is not a count"},
      {"FREQ=DAILY;COUNT=-3", "cannot be read"},
      {"FREQ=DAILY;INTERVAL=0", "INTERVAL=0 is not an interval"},
      {"FREQ=DAILY;BYHOUR=24", "BYHOUR is out of range"},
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

TEST(RuleBounds, RulesFinerThanADayGiveLibicalsDatesFromTheRealStart) {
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
  };
  const char* const starts[] = {"20261230T221530", "20270227T000000", "20270313T070707"};
  const char* const ranges[][2] = {
      {"20261201T000000", "20270105T000000"}, {"20270225T120000", "20270305T000000"},
      {"20270301T000000", "20270401T000000"}};
  for (const char* text : rules) {
    const RecurrenceRule rule(text);
    ASSERT_TRUE(rule.valid()) << text;
    for (const char* start : starts)
      for (const auto& range : ranges) {
        SCOPED_TRACE(std::string(text) + " from " + start + ", asked " + range[0] + " to " + range[1]);
        const CivilSeconds s = at(start), from = at(range[0]), to = at(range[1]);
        bool complete = false;
        const auto got = ours(rule, s, from, to, &complete);
        EXPECT_TRUE(complete);
        EXPECT_EQ(got, libicals(text, s, from, to));
      }
  }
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
  // A day of them is more than one question may show, but an hour is not.
  EXPECT_TRUE([&] {
    bool c = false;
    ours(rule, at("20261201T000000"), at("20261201T100000"), at("20261201T105959"), &c);
    return c;
  }());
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
