#include "store/quick_entry.h"

#include <array>

#include "base/ascii.h"
#include "store/civil_time.h"
#include "store/date_entry.h"

namespace mobrin {
namespace {

QuickEntry failed(std::string error) { return {std::nullopt, std::move(error)}; }

// 0 for Sunday to 6 for Saturday; nullopt for a word that names no day.
std::optional<int> weekday_named(std::string_view word) {
  static constexpr std::array<std::string_view, 7> names = {"sunday",   "monday", "tuesday", "wednesday",
                                                            "thursday", "friday", "saturday"};
  for (int i = 0; i < 7; ++i) {
    const std::string_view name = names[static_cast<std::size_t>(i)];
    if (iequals(word, name) || iequals(word, name.substr(0, 3))) return i;
  }
  return std::nullopt;
}

int weekday_of(std::int64_t day) {
  // 1970-01-01 was a Thursday.
  return static_cast<int>(((day % 7) + 7 + 4) % 7);
}

// Reads the words one by one.
class Reader {
 public:
  Reader(const std::vector<std::string>& words, const Edate& today) : words_(words), today_(today) {}

  bool done() const { return at_ >= words_.size(); }
  const std::string& word() const { return words_[at_]; }

  // A date word (a date, today, tomorrow or, when `weekdays`, a weekday)
  // taken as the day number it names.
  std::optional<std::int64_t> day(bool weekdays) {
    if (done()) return std::nullopt;
    const std::int64_t now = day_number(today_);
    std::optional<std::int64_t> found;
    if (iequals(word(), "today")) found = now;
    else if (iequals(word(), "tomorrow")) found = now + 1;
    else if (auto wd = weekdays ? weekday_named(word()) : std::nullopt)
      found = now + (*wd - weekday_of(now) + 7) % 7;
    else if (auto date = parse_date_entry(word())) found = day_number(*date.value);
    if (found) ++at_;
    return found;
  }

  // A time word, with a following "am" or "pm" word taken with it.
  std::optional<TimeOfDay> time() {
    if (done()) return std::nullopt;
    if (at_ + 1 < words_.size() && (iequals(words_[at_ + 1], "am") || iequals(words_[at_ + 1], "pm")))
      if (auto t = parse_time_entry(word() + words_[at_ + 1])) {
        at_ += 2;
        return t.value;
      }
    auto t = parse_time_entry(word());
    if (t) ++at_;
    return t.value;
  }

  // Why the current word is no date or time when it looks meant as one: a
  // digit first, then digits and at least one "/", "-" or ":", or digits
  // and am or pm. Empty for any other word ("10", "3-day"), which may
  // begin the summary.
  std::string why_not() const {
    if (done()) return {};
    std::string_view w = word();
    const bool half = w.size() > 2 && (iequals(w.substr(w.size() - 2), "am") || iequals(w.substr(w.size() - 2), "pm"));
    if (half) w.remove_suffix(2);
    if (w.empty() || w[0] < '0' || w[0] > '9') return {};
    for (char c : w)
      if ((c < '0' || c > '9') && c != '/' && c != '-' && c != ':') return {};
    const bool dated = w.find_first_of("/-") != std::string_view::npos;
    if (!half && !dated && w.find(':') == std::string_view::npos) return {};
    return dated ? parse_date_entry(word()).reason : parse_time_entry(word()).reason;
  }

  std::string rest() const {
    std::string out;
    for (std::size_t i = at_; i < words_.size(); ++i) {
      if (!out.empty()) out += ' ';
      out += words_[i];
    }
    return out;
  }

 private:
  const std::vector<std::string>& words_;
  const Edate& today_;
  std::size_t at_ = 0;
};

WallTime wall(std::int64_t day, const std::optional<TimeOfDay>& t) {
  return {civil_from_days(day), t ? t->hour : 0, t ? t->minute : 0, 0};
}

CivilSeconds seconds_at(const WallTime& w) { return day_number(w.date) * SECONDS_PER_DAY + w.hour * 3600 + w.minute * 60; }

WallTime wall_at(CivilSeconds s) {
  const ical::DateTimeValue v = civil_value(s, true);
  return {Edate(v.month, v.day, v.year), v.hour, v.minute, v.second};
}

}  // namespace

QuickEntry parse_quick_entry(const std::vector<std::string>& words, const Edate& today) {
  Reader in(words, today);
  if (in.done()) return failed("nothing entered: give a date, a time or a weekday, then what the event is");
  const std::string first = in.word();
  std::optional<std::int64_t> start_day = in.day(true);
  const std::optional<TimeOfDay> start_time = in.time();
  if (!start_day && !start_time) {
    const std::string why = in.why_not();
    return failed("not a date or time: " + first + (why.empty() ? "" : " (" + why + ")"));
  }
  if (!start_day) start_day = day_number(today);

  // The end: a date, a time, or both.
  const std::optional<std::int64_t> end_day = in.day(false);
  const std::optional<TimeOfDay> end_time = in.time();
  if (in.done()) return failed("nothing to call the event");
  // A word meant as a date or time that is none would otherwise begin the
  // summary unnoticed.
  if (const std::string why = in.why_not(); !why.empty())
    return failed("not a date or time: " + in.word() + " (" + why + ")");

  EventFields f;
  f.all_day = !start_time;
  f.start = wall(*start_day, start_time);
  if (start_time && !end_day && !end_time) {
    f.end = wall_at(seconds_at(f.start) + 3600);
  } else if (!start_time && end_time) {
    return failed("the start needs a time as the end has one");
  } else if (start_time && end_day && !end_time) {
    return failed("the end needs a time as the start has one");
  } else {
    f.end = wall(end_day.value_or(*start_day), end_time);
  }
  if (auto error = fields_error(f))
    return failed(*error == "End is before Start" ? "the end is before the start" : *error);
  f.summary = in.rest();
  return {std::move(f), {}};
}

QuickEntry parse_quick_entry(std::string_view line, const Edate& today) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return parse_quick_entry(words, today);
}

}  // namespace mobrin
