#pragma once
// The start, end and all-day inputs of the full event form: the texts of
// their entries read into times (with a reason naming the field when they
// cannot be), times written back as texts, and the widgets that keep the
// end moving with the start.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/tk/variable.h"
#include "store/civil_time.h"
#include "store/date_entry.h"
#include "store/event_fields.h"

namespace mobrin {

struct Timing {
  bool all_day = true;
  WallTime start, end;  // all day: the first and the LAST day shown
  bool operator==(const Timing&) const = default;
};

struct TimingTexts {
  std::string start_date, start_time, end_date, end_time;
  bool all_day = true;
};

// The texts read as a timing; the time texts are ignored when all day.
// Otherwise a reason naming the field: "Start date: no such date: ...",
// "End time: type a time such as 14:30 or 2:30pm".
Parsed<Timing> read_timing(const TimingTexts& texts);
// As the entries show them: yyyy-mm-dd (the locale's short form with
// `localnames`) and HH:MM; all day leaves the times empty.
TimingTexts timing_texts(const Timing& timing);
std::string date_text(const Edate& date);
std::string time_text(const WallTime& t);

// The length that moving the start keeps: end minus start (for all day the
// whole days from the first to the last).
CivilSeconds timing_length(const Timing& timing);
// `timing` with its start at `start` and its end moved alike.
Timing with_start(const Timing& timing, const WallTime& start, CivilSeconds length);
// A timed event of one hour on `day`: 09:00, or when `day` is `today` the
// next whole hour after `now_hour`:`now_minute` (23:00 late in the evening,
// so that it stays on `day`).
Timing default_timed(const Edate& day, const Edate& today, int now_hour, int now_minute);

// The widgets: a start and an end frame each holding a date and a time
// entry (".date", ".time"), and an all-day check box. Made by the form,
// which routes their key and click events to the handlers below.
class TimeFields {
 public:
  TimeFields(std::string start_frame, std::string end_frame, std::string allday_check,
             const Timing& initial);

  const std::string start_frame, end_frame, allday_check;
  std::string start_date() const { return start_frame + ".date"; }
  std::string start_time() const { return start_frame + ".time"; }
  std::string end_date() const { return end_frame + ".date"; }
  std::string end_time() const { return end_frame + ".time"; }

  TimingTexts texts() const;
  // Fills every entry and the check box (a Quick line typed, for one).
  void set(const Timing& timing);
  // A start typed: the end follows, keeping the length.
  void on_start_changed();
  // An end typed: the length changes.
  void on_end_changed();
  // The check box clicked: the time entries hide or show; unticked with no
  // times yet, the event gets default_timed on its start day.
  void on_all_day_toggled();
  bool all_day() const;

 private:
  void show_times(bool shown);
  void set_entry(const std::string& entry, const std::string& text);

  std::unique_ptr<tk::Variable> allday_var_;
  std::optional<CivilSeconds> length_;
};

}  // namespace mobrin
