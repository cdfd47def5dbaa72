// The full form's start, end and all-day inputs.
#include "gui/time_fields.h"

#include <cctype>
#include <cstdio>

#include "gui/tk/interp.h"
#include "store/identifiers.h"
#include "store/locale_settings.h"

namespace mobrin {
namespace {

// Strips blanks and tabs only. Once `first` is found, the search from the end must succeed too, so
// the length is valid.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// One date entry, or a reason starting with the field's name.
std::optional<Edate> read_date(const char* field, const std::string& text, std::string& why) {
  // `why` is written only on failure, so one string can serve a row of fields.
  const std::string t = trimmed(text);
  if (t.empty()) {
    why = std::string(field) + ": empty; type a date such as " + typed_date_forms("2026-03-10 or 3/10/2026");
    return std::nullopt;
  }
  Parsed<Edate> d = parse_typed_date(t, parse_date_entry);
  if (!d) {
    why = std::string(field) + ": " + d.reason;
    return std::nullopt;
  }
  return d.value;
}

// "3:15 PM" as "3:15PM": the blank people put before am or pm.
std::string am_pm_joined(std::string t) {
  // The shortest text with something to join is "3 pm", four characters long. There `blank` moves
  // from 2 to 1 and one character is erased, giving "3pm". In "3:15PM" it stays at 4 and nothing
  // is erased. The letters keep their case.
  if (t.size() > 3) {
    // tolower() is undefined for negative values, so bytes of non-ASCII text must pass through
    // unsigned char.
    const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(t[t.size() - 2])));
    const char m = static_cast<char>(std::tolower(static_cast<unsigned char>(t[t.size() - 1])));
    if ((a == 'a' || a == 'p') && m == 'm') {
      std::size_t blank = t.size() - 2;
      while (blank > 0 && (t[blank - 1] == ' ' || t[blank - 1] == '\t')) --blank;
      t.erase(blank, t.size() - 2 - blank);
    }
  }
  return t;
}

std::optional<TimeOfDay> read_time(const char* field, const std::string& text, std::string& why) {
  const std::string t = am_pm_joined(trimmed(text));
  if (t.empty()) {
    why = std::string(field) + ": empty; type a time such as 14:30 or 2:30pm, or tick All day";
    return std::nullopt;
  }
  Parsed<TimeOfDay> p = parse_time_entry(t);
  if (!p) {
    why = std::string(field) + ": " + (p.reason.empty() ? "not a time" : p.reason) +
          "; type a time such as 14:30 or 2:30pm";
    return std::nullopt;
  }
  return p.value;
}

}  // namespace

// Reads the fields in a fixed order and stops at the first bad one, so the reason names one field
// and the value stays unset. Each field is read by itself; the end is not compared with the start.
Parsed<Timing> read_timing(const TimingTexts& texts) {
  Parsed<Timing> out;
  Timing t;
  t.all_day = texts.all_day;
  const auto sd = read_date("Start date", texts.start_date, out.reason);
  if (!sd) return out;
  const auto ed = read_date("End date", texts.end_date, out.reason);
  if (!ed) return out;
  t.start.date = *sd;
  t.end.date = *ed;
  if (!t.all_day) {
    const auto st = read_time("Start time", texts.start_time, out.reason);
    if (!st) return out;
    const auto et = read_time("End time", texts.end_time, out.reason);
    if (!et) return out;
    t.start.hour = st->hour;
    t.start.minute = st->minute;
    t.end.hour = et->hour;
    t.end.minute = et->minute;
  }
  out.value = t;
  return out;
}

// The numeric form is made first and handed to shown_date() along with the date, which returns the
// text to show.
std::string date_text(const Edate& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return shown_date(d, buf);
}

std::string time_text(const WallTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
  return buf;
}

TimingTexts timing_texts(const Timing& t) {
  TimingTexts out;
  out.all_day = t.all_day;
  out.start_date = date_text(t.start.date);
  out.end_date = date_text(t.end.date);
  if (!t.all_day) {
    out.start_time = time_text(t.start);
    out.end_time = time_text(t.end);
  }
  return out;
}

// An all-day event ends on its last day, so a single day has length 0, and 10 to 12 March has 2
// days or 172800 seconds. A timed event from 09:00 to 10:30 has 5400.
CivilSeconds timing_length(const Timing& t) {
  if (t.all_day) return (day_number(t.end.date) - day_number(t.start.date)) * SECONDS_PER_DAY;
  return civil_of(t.end) - civil_of(t.start);
}

// The length is passed in, not measured from `t`, so that a caller can keep one from before the
// start changed. With 3600 seconds, a start at 23:30 gives an end at 00:30 on the next day.
Timing with_start(const Timing& t, const WallTime& start, CivilSeconds length) {
  Timing out = t;
  out.start = start;
  // At midnight, adding whole days lands on midnight of the last day: 14 March plus 172800 seconds
  // is 16 March.
  if (t.all_day) out.start.hour = out.start.minute = out.start.second = 0;
  out.end = wall_of(civil_of(out.start) + length);
  return out;
}

Timing default_timed(const Edate& day, const Edate& today, int now_hour, int now_minute) {
  Timing t;
  t.all_day = false;
  t.start.date = day;
  t.start.hour = 9;
  if (day == today) {
    // The next whole hour: 10:00 at 9:00 sharp as at 9:59. Late in the
    // evening the event stays on the clicked day, in its last hour.
    (void)now_minute;
    t.start.hour = now_hour < 23 ? now_hour + 1 : 23;
  }
  // A start at 23:00 puts the end at 00:00 of the following day; adding in civil seconds carries
  // the date over.
  t.end = wall_of(civil_of(t.start) + 3600);
  return t;
}

// Each frame is made before its entries, as Tk needs the parent first. The frames and the check
// box are not packed here, so placing them is left to the form. set() comes last because it writes
// to the entries and to the variable.
TimeFields::TimeFields(std::string start_frame_, std::string end_frame_, std::string allday_check_,
                       const Timing& initial)
    : start_frame(std::move(start_frame_)), end_frame(std::move(end_frame_)),
      allday_check(std::move(allday_check_)) {
  tk::Interp& in = tk::Interp::current();
  for (const std::string& frame : {start_frame, end_frame}) {
    in.call({"frame", frame});
    in.call({"entry", frame + ".date", "-width", 12});
    in.call({"entry", frame + ".time", "-width", 8});
    in.call({"pack", frame + ".date", "-side", "left"});
    in.call({"pack", frame + ".time", "-side", "left", "-padx", 4});
  }
  allday_var_ = std::make_unique<tk::Variable>(in, "1");
  in.call({"checkbutton", allday_check, "-variable", allday_var_->name(), "-onvalue", "1",
           "-offvalue", "0", "-anchor", "w"});
  set(initial);
}

bool TimeFields::all_day() const { return allday_var_->get() == "1"; }

TimingTexts TimeFields::texts() const {
  tk::Interp& in = tk::Interp::current();
  TimingTexts t;
  t.start_date = in.call({start_date(), "get"});
  t.start_time = in.call({start_time(), "get"});
  t.end_date = in.call({end_date(), "get"});
  t.end_time = in.call({end_time(), "get"});
  t.all_day = all_day();
  return t;
}

// Writing to an entry this way makes no key event, so handlers tied to typing do not run in
// response.
void TimeFields::set_entry(const std::string& entry, const std::string& text) {
  tk::Interp& in = tk::Interp::current();
  in.call({entry, "delete", 0, "end"});
  in.call({entry, "insert", 0, text});
}

void TimeFields::set(const Timing& timing) {
  const TimingTexts t = timing_texts(timing);
  set_entry(start_date(), t.start_date);
  set_entry(end_date(), t.end_date);
  // All day keeps the times typed before, for an untick to bring back.
  if (!timing.all_day) {
    set_entry(start_time(), t.start_time);
    set_entry(end_time(), t.end_time);
  }
  allday_var_->set(timing.all_day ? "1" : "0");
  show_times(!timing.all_day);
  // Measured from `timing` itself, this becomes the length that later changes of the start
  // preserve.
  length_ = timing_length(timing);
}

// `pack forget` only takes an entry off the screen; the widget and its text remain. The date stays
// packed, so a time entry comes back to its right.
void TimeFields::show_times(bool shown) {
  tk::Interp& in = tk::Interp::current();
  for (const std::string& entry : {start_time(), end_time()}) {
    if (shown)
      in.call({"pack", entry, "-side", "left", "-padx", 4});
    else
      in.call({"pack", "forget", entry});
  }
}

// With 09:00 to 10:30 in the form, typing 14:00 as the start makes the end 15:30. A half-typed
// start cannot be read and changes nothing. The start entries are never rewritten here, which
// would disturb the typing.
void TimeFields::on_start_changed() {
  TimingTexts texts_now = texts();
  // Only the start need be readable: the end is about to be rewritten.
  TimingTexts start_only = texts_now;
  // The start's own texts stand in for the end, so that read_timing() can fail only because of the
  // start.
  start_only.end_date = start_only.start_date;
  start_only.end_time = start_only.start_time;
  const Parsed<Timing> start = read_timing(start_only);
  if (!start || !length_) return;
  const Timing moved = with_start(*start.value, start.value->start, *length_);
  const TimingTexts t = timing_texts(moved);
  set_entry(end_date(), t.end_date);
  if (!moved.all_day) set_entry(end_time(), t.end_time);
}

// While the end is unreadable the last good length stands, and a later move of the start still
// uses it.
void TimeFields::on_end_changed() {
  const Parsed<Timing> now = read_timing(texts());
  if (now) length_ = timing_length(*now.value);
}

void TimeFields::on_all_day_toggled() {
  const bool whole_days = all_day();
  show_times(!whole_days);
  tk::Interp& in = tk::Interp::current();
  if (!whole_days && trimmed(in.call({start_time(), "get"})).empty()) {
    TimingTexts start_only = texts();
    // Read as all day, so that the empty time entries cannot make the start date fail.
    start_only.all_day = true;
    start_only.end_date = start_only.start_date;
    if (const Parsed<Timing> start = read_timing(start_only)) {
      const std::tm now = local_now();
      set(default_timed(start.value->start.date, local_today(), now.tm_hour, now.tm_min));
      return;
    }
  }
  // The same texts have another length once the box changes: 09:00 to 10:00 on one day is 3600
  // seconds when timed and 0 when all day. It is also reached when the start date could not be
  // read, and then the old length stays.
  on_end_changed();
}

}  // namespace mobrin
