// The repeats a user chooses, as written into a file and read back by an
// independent reader (python3-recurring-ical-events): each choice gives
// exactly the dates a user meant, the last date included; a written rule
// reads back as the same choice; a rule no choice writes reads as custom.
#include "store/repeat_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ical/component.h"
#include "ical/parse.h"
#include "ical/write.h"
#include "store/builtin_vtimezone.h"
#include "store/event_fields.h"
#include "support/reference_dates.h"

using namespace mobrin;

namespace {

// The end is hh + 1 on the same date with no carry past midnight, so hh must be 22 at most; the
// latest start used here is 20:00. An empty zone makes the event floating, "UTC" or a zone name
// ties it down.
EventFields timed(int y, int m, int d, int hh, int mm, std::string zone) {
  EventFields f;
  f.summary = "Repeat";
  f.all_day = false;
  f.start = {Edate(m, d, y), hh, mm, 0};
  f.end = {Edate(m, d, y), hh + 1, mm, 0};
  f.zone = std::move(zone);
  return f;
}

// The all_day flag is left at its EventFields default, which has to be true: reference_starts
// reads it to decide how much of each line to keep.
EventFields all_day(int y, int m, int d) {
  EventFields f;
  f.summary = "Repeat";
  f.start.date = f.end.date = Edate(m, d, y);
  return f;
}

// The start date seeds the choice: a weekly one already has the start's weekday ticked, a monthly
// one repeats on the start's day number. Tests then change only what differs.
RepeatChoice choice(RepeatFrequency freq, const EventFields& f) { return default_repeat(freq, f.start.date); }

// The choice is taken by value, so the caller's copy stays as it was. The date is not checked
// here, which lets a case pass 30 February on purpose. Edate takes month, day, year, unlike the
// parameters.
RepeatChoice until(RepeatChoice c, int y, int m, int d) {
  c.ends = RepeatEnds::OnDate;
  c.until = Edate(m, d, y);
  return c;
}

RepeatChoice times(RepeatChoice c, int n) {
  c.ends = RepeatEnds::AfterCount;
  c.count = n;
  return c;
}

// The starts the reference reads from a calendar holding the event `f`
// with the repeat `c`.
std::vector<std::string> reference_starts(const EventFields& f, const RepeatChoice& c, const std::string& first,
                                          const std::string& last) {
  EventFields with_rule = f;
  // The fields go in beside the choice because the rule depends on them, for example on the zone
  // when an end date is written. A choice that cannot be written throws std::invalid_argument
  // here.
  with_rule.rrule = rrule_value(c, f);
  ical::ComponentPtr cal = ical::parse_calendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nEND:VCALENDAR\r\n");
  // Only a timed event in a named zone refers to a VTIMEZONE. All-day, floating and UTC events
  // need none.
  if (!f.all_day && !f.zone.empty() && f.zone != "UTC") ensure_vtimezone(*cal, f.zone);
  cal->add_child(new_event(with_rule, "repeat-1"));
  std::vector<std::string> starts;
  // Each line is cut to the part the cases spell out: 10 characters for a date such as 2027-01-31,
  // 16 for a date and time such as 2027-01-04 09:00.
  for (const std::string& line : testsupport::reference_dates(ical::serialize(*cal), first, last))
    starts.push_back(line.substr(0, f.all_day ? 10 : 16));
  return starts;
}

TEST(RepeatRule, EachChoiceGivesTheDatesMeantAsAnotherReaderReadsThem) {
  const EventFields berlin = timed(2027, 1, 4, 9, 0, "Europe/Berlin");  // a Monday
  // 4 February 2027 is itself a Thursday in a week the rule uses (those of 4 January, 18 January
  // and 1 February), so the end date must be included.
  RepeatChoice mon_thu = until(choice(RepeatFrequency::Weekly, berlin), 2027, 2, 4);
  mon_thu.every = 2;
  // Weekdays are indexed with Monday as 1, so 4 is Thursday. Monday is already ticked from the
  // start date.
  mon_thu.weekdays[4] = true;
  const EventFields jan31 = all_day(2027, 1, 31);
  // 29 January is both the fifth and the last Friday. February 2027 has only four, so a rule for
  // the fifth Friday would skip it, while the last Friday gives 26 February.
  const EventFields last_friday = timed(2027, 1, 29, 18, 0, "");
  RepeatChoice last_fri = times(choice(RepeatFrequency::Monthly, last_friday), 3);
  last_fri.monthly = MonthlyOn::LastWeekday;
  const EventFields second_tuesday = timed(2027, 1, 12, 10, 0, "UTC");
  RepeatChoice nth = times(choice(RepeatFrequency::Monthly, second_tuesday), 3);
  nth.monthly = MonthlyOn::NthWeekday;
  const EventFields leap = all_day(2028, 2, 29);
  // New York springs forward on 2027-03-14: the wall time stays.
  const EventFields new_york = timed(2027, 3, 13, 9, 0, "America/New_York");
  // 20:00 in New York is the next day in UTC: UNTIL must still take the last date.
  const EventFields evening = timed(2027, 3, 10, 20, 0, "America/New_York");
  // Berlin's autumn change on 2027-10-31, the last date.
  const EventFields autumn = timed(2027, 10, 29, 8, 30, "Europe/Berlin");
  const EventFields floating = timed(2027, 1, 1, 10, 0, "");

  struct Case {
    const char* what;
    EventFields fields;
    RepeatChoice repeat;
    std::vector<std::string> starts;
  };
  const Case cases[] = {
      {"every 2 weeks on Monday and Thursday, until a Thursday", berlin, mon_thu,
       {"2027-01-04 09:00", "2027-01-07 09:00", "2027-01-18 09:00", "2027-01-21 09:00", "2027-02-01 09:00",
        "2027-02-04 09:00"}},
      {"monthly on the 31st skips shorter months", jan31, times(choice(RepeatFrequency::Monthly, jan31), 4),
       {"2027-01-31", "2027-03-31", "2027-05-31", "2027-07-31"}},
      {"the last Friday", last_friday, last_fri, {"2027-01-29 18:00", "2027-02-26 18:00", "2027-03-26 18:00"}},
      {"the second Tuesday", second_tuesday, nth, {"2027-01-12 10:00", "2027-02-09 10:00", "2027-03-09 10:00"}},
      {"yearly on 29 February", leap, times(choice(RepeatFrequency::Yearly, leap), 2), {"2028-02-29", "2032-02-29"}},
      {"daily over a change to summer time", new_york, times(choice(RepeatFrequency::Daily, new_york), 3),
       {"2027-03-13 09:00", "2027-03-14 09:00", "2027-03-15 09:00"}},
      {"until the last date, late in the evening", evening,
       until(choice(RepeatFrequency::Daily, evening), 2027, 3, 12),
       {"2027-03-10 20:00", "2027-03-11 20:00", "2027-03-12 20:00"}},
      {"until the day of a change to winter time", autumn, until(choice(RepeatFrequency::Daily, autumn), 2027, 10, 31),
       {"2027-10-29 08:30", "2027-10-30 08:30", "2027-10-31 08:30"}},
      {"floating, until a date", floating, until(choice(RepeatFrequency::Daily, floating), 2027, 1, 3),
       {"2027-01-01 10:00", "2027-01-02 10:00", "2027-01-03 10:00"}},
      {"all day, until a date", jan31, until(choice(RepeatFrequency::Daily, jan31), 2027, 2, 2),
       {"2027-01-31", "2027-02-01", "2027-02-02"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The window runs well past the daily cases' last dates, so a rule that failed to stop would
    // show extra starts. It must also reach beyond 2032-02-29, the second date of the leap-day
    // case.
    EXPECT_EQ(reference_starts(c.fields, c.repeat, "2027-01-01", "2033-01-01"), c.starts)
        << rrule_value(c.repeat, c.fields);
    // What was written reads back as the same choice.
    EXPECT_EQ(read_repeat(rrule_value(c.repeat, c.fields), c.fields), c.repeat) << rrule_value(c.repeat, c.fields);
  }
}

TEST(RepeatRule, RulesOfOtherProgramsReadAsAChoiceOrAsCustom) {
  const EventFields tuesday = timed(2027, 1, 12, 10, 0, "Europe/Berlin");  // the second Tuesday
  struct Case {
    const char* rule;
    bool custom;
    std::string words;  // of the choice read
  };
  // WKST can change the dates. With INTERVAL=2, BYDAY=TU,SU and this Tuesday start, weeks from
  // Sunday put the first Sunday on 24 January, weeks from Monday on 17 January. That is why the
  // WKST=SU rule is custom, while WKST=MO with TU,FR reads as a choice.
  const Case cases[] = {
      {"FREQ=WEEKLY", false, "Every week on Tuesday"},
      {"FREQ=WEEKLY;WKST=MO;BYDAY=TU,FR;INTERVAL=3", false, "Every 3 weeks on Tuesday and Friday"},
      {"FREQ=MONTHLY", false, "Every month on day 12"},
      {"FREQ=MONTHLY;BYDAY=TU;BYSETPOS=2", false, "Every month on the second Tuesday"},
      {"FREQ=MONTHLY;BYDAY=+2TU;COUNT=10", false, "Every month on the second Tuesday, 10 times"},
      // The last date in Berlin, written in UTC.
      {"FREQ=DAILY;UNTIL=20270316T090000Z", false, "Every day, until 3/16/2027"},
      {"FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=12", false, "Every year on January 12"},
      {"freq=daily;count=1", false, "Every day, once"},
      {"FREQ=WEEKLY;BYDAY=MO", true, ""},  // the start's weekday is not among them
      {"FREQ=WEEKLY;BYHOUR=9,17", true, ""},
      {"FREQ=YEARLY;BYWEEKNO=20", true, ""},
      {"FREQ=YEARLY;BYMONTH=1,7", true, ""},
      {"FREQ=MONTHLY;BYDAY=3TU", true, ""},
      {"FREQ=MONTHLY;BYMONTHDAY=1,15", true, ""},
      {"FREQ=DAILY;COUNT=3;UNTIL=20270316T090000Z", true, ""},
      {"RSCALE=GREGORIAN;FREQ=YEARLY", true, ""},
      {"FREQ=WEEKLY;WKST=SU;INTERVAL=2;BYDAY=TU,SU", true, ""},
      {"FREQ=HOURLY", true, ""},
      {"FREQ=DAILY;INTERVAL=0", true, ""},
      {"FREQ=DAILY;FREQ=WEEKLY", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const auto read = read_repeat(c.rule, tuesday);
    // ASSERT ends the whole test at the first mismatch, so later rules are not tried. Custom means
    // that read_repeat returned nothing.
    ASSERT_EQ(!read.has_value(), c.custom);
    if (read) {
      // The start date supplies what the rule leaves out: plain FREQ=MONTHLY becomes "day 12" from
      // 12 January.
      EXPECT_EQ(repeat_words(*read, tuesday.start.date), c.words);
    }
  }
}

TEST(RepeatRule, AChoiceThatCannotBeWrittenSaysWhichFieldAndWhy) {
  const EventFields monday = timed(2027, 1, 4, 9, 0, "Europe/Berlin");
  RepeatChoice no_days = choice(RepeatFrequency::Weekly, monday);
  no_days.weekdays = {};
  // Copied after the weekdays were cleared, so only Tuesday is ticked and the start's Monday is
  // missing.
  RepeatChoice not_the_start = no_days;
  not_the_start.weekdays[2] = true;
  RepeatChoice zero = choice(RepeatFrequency::Daily, monday);
  zero.every = 0;
  EventFields unknown_zone = monday;
  // The zone matters here because the case has an end date, which cannot be written without
  // knowing the zone.
  unknown_zone.zone = "Mars/Olympus";
  struct Case {
    EventFields fields;
    RepeatChoice repeat;
    std::string why;
  };
  // Each case breaks one thing in an otherwise writable repeat, so the expected message has a
  // single cause. The end date of 3 January is just one day before the start.
  const Case cases[] = {
      {monday, no_days, "Repeat: tick at least one weekday"},
      {monday, not_the_start, "Repeat: the start's weekday (Monday) must be one of the ticked days"},
      {monday, zero, "Repeat: every must be a number from 1 to 9999"},
      {monday, times(choice(RepeatFrequency::Daily, monday), 0), "Repeat: the number of times must be from 1 to 9999"},
      {monday, until(choice(RepeatFrequency::Daily, monday), 2027, 1, 3), "Repeat: the end date is before the start"},
      {monday, until(choice(RepeatFrequency::Daily, monday), 2027, 2, 30), "Repeat: the end date is no real date"},
      {unknown_zone, until(choice(RepeatFrequency::Daily, monday), 2027, 2, 1),
       "Repeat: the zone Mars/Olympus is not known, so no end date can be written"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(repeat_error(c.repeat, c.fields), c.why);
    // rrule_value must refuse whatever repeat_error reports, so a caller that skips the check gets
    // an exception and no rule text.
    EXPECT_THROW(rrule_value(c.repeat, c.fields), std::invalid_argument) << c.why;
  }
  // A writable choice gives nullopt, not an empty message.
  EXPECT_EQ(repeat_error(choice(RepeatFrequency::Daily, monday), monday), std::nullopt);
}

}  // namespace
