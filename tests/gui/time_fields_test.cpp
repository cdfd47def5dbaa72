// The full form's start and end texts read into times, with the reason
// naming the field when they cannot be; and the end kept a length away from
// a moved start.
#include <gtest/gtest.h>

#include <string>

#include "gui/time_fields.h"

using mobrin::Edate;
using mobrin::read_timing;
using mobrin::Timing;
using mobrin::TimingTexts;
using mobrin::WallTime;

namespace {

TEST(TimeFieldsText, ReadOrRefusedNamingTheField) {
  struct Case {
    TimingTexts texts;
    std::string read;  // "start|end" as yyyy-mm-dd HH:MM, or the reason's start
  };
  const Case cases[] = {
      {{"2026-03-10", "9:05", "3/10/2026", "17:45", false}, "2026-03-10 09:05|2026-03-10 17:45"},
      {{"2026-03-10", "12am", "2026-03-10", "12pm", false}, "2026-03-10 00:00|2026-03-10 12:00"},
      {{"2026-03-10", " 2:30 pm ", "2026-03-10", "3:15\tPM", false}, "2026-03-10 14:30|2026-03-10 15:15"},
      // All day: the times are not read at all.
      {{"2026-12-20", "junk", "2026-12-24", "", true}, "2026-12-20 00:00|2026-12-24 00:00"},
      {{"2026-02-29", "10:00", "2026-03-01", "11:00", false}, "Start date: no such date"},
      {{"2026-03-10", "10:00", "", "11:00", false}, "End date: empty"},
      {{"2026-03-10", "24:00", "2026-03-10", "11:00", false}, "Start time:"},
      {{"2026-03-10", "10", "2026-03-10", "11:00", false}, "Start time:"},
      {{"2026-03-10", "10:00", "2026-03-10", "13pm", false}, "End time:"},
      {{"2026-03-10", "", "2026-03-10", "11:00", false}, "Start time: empty"},
  };
  for (const Case& c : cases) {
    const auto t = read_timing(c.texts);
    std::string got;
    if (t) {
      const auto text = [](const WallTime& w) { return mobrin::date_text(w.date) + " " + mobrin::time_text(w); };
      got = text(t.value->start) + "|" + text(t.value->end);
      EXPECT_EQ(got, c.read) << c.texts.start_date << " " << c.texts.start_time;
    } else {
      EXPECT_EQ(t.reason.rfind(c.read, 0), 0u) << t.reason;
    }
  }
}

TEST(TimeFieldsText, AMovedStartKeepsTheLength) {
  const WallTime ten{Edate(3, 10, 2026), 10, 0, 0}, half_past_eleven{Edate(3, 10, 2026), 11, 30, 0};
  const Timing timed{false, ten, half_past_eleven};
  // Across a day, a month and a year end.
  const Timing late = mobrin::with_start(timed, {Edate(12, 31, 2026), 23, 0, 0}, mobrin::timing_length(timed));
  EXPECT_EQ(late.end, (WallTime{Edate(1, 1, 2027), 0, 30, 0}));
  const Timing days{true, {Edate(2, 27, 2028), 0, 0, 0}, {Edate(3, 1, 2028), 0, 0, 0}};  // leap year
  EXPECT_EQ(mobrin::timing_length(days), 3 * 86400);
  const Timing moved = mobrin::with_start(days, {Edate(12, 30, 2026), 0, 0, 0}, mobrin::timing_length(days));
  EXPECT_EQ(moved.end.date, Edate(1, 2, 2027));
  // The default of a timed event: 09:00 on another day, the next whole hour on today.
  EXPECT_EQ(mobrin::default_timed(Edate(3, 10, 2026), Edate(3, 9, 2026), 15, 20).start,
            (WallTime{Edate(3, 10, 2026), 9, 0, 0}));
  const Timing now = mobrin::default_timed(Edate(3, 10, 2026), Edate(3, 10, 2026), 23, 40);
  EXPECT_EQ(now.start, (WallTime{Edate(3, 10, 2026), 23, 0, 0}));
  EXPECT_EQ(now.end, (WallTime{Edate(3, 11, 2026), 0, 0, 0}));
  EXPECT_EQ(mobrin::default_timed(Edate(3, 10, 2026), Edate(3, 10, 2026), 9, 0).start.hour, 10);
}

}  // namespace
