#include "app/agenda.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/console_store.h"
#include "app/echoed_word.h"
#include "base/trace.h"
#include "ical/datetime.h"
#include "store/civil_time.h"
#include "store/hidden_calendars.h"
#include "store/view_settings.h"

namespace mobrin {

// YYYY-MM-DD of a real day; nullopt otherwise.
std::optional<Edate> parse_agenda_day(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8}, sizes[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i)
    for (std::size_t k = starts[i]; k < starts[i] + sizes[i]; ++k) {
      if (text[k] < '0' || text[k] > '9') return std::nullopt;
      parts[i] = parts[i] * 10 + (text[k] - '0');
    }
  if (!ical::is_real_date(parts[0], parts[1], parts[2])) return std::nullopt;
  return Edate(parts[1], parts[2], parts[0]);
}

namespace {

int bad_arguments(const std::string& why) {
  console_err("mobrin: " + why + "; usage: mobrin --agenda FROM TO (dates as YYYY-MM-DD)");
  return 2;
}

}  // namespace

namespace {

// Digits written by hand: a year's agenda prints thousands of lines, and
// the C library's formatting was most of each line's cost.
void put_digits(std::string& out, int value, int width) {
  char digits[4];
  for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  out.append(digits, static_cast<std::size_t>(width));
}

// Appends the summary as one line: each run of blanks as one blank.
void append_one_line(std::string& out, std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size() && !blank(text[end])) ++end;
    out.append(text.substr(i, end - i));  // words whole, not byte by byte
    if (end == text.size()) break;
    out += ' ';
    while (end < text.size() && blank(text[end])) ++end;
    i = end;
  }
}

// Appends the agenda line of `o` on `day` to `line`.
void append_agenda_line(std::string& line, const Edate& day, const Occurrence& o) {
  put_digits(line, day.year % 10000, 4);
  line += '-';
  put_digits(line, day.month % 100, 2);
  line += '-';
  put_digits(line, day.day % 100, 2);
  line += '\t';
  line += shows_start_time(o) ? start_time_text(o) : "all-day";
  line += '\t';
  line += o.record->calendar;
  line += '\t';
  append_one_line(line, o.record->summary);
  line += '\n';
}

}  // namespace

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_one_line(out, text);
  return out;
}

std::string agenda_line(const Edate& day, const Occurrence& o) {
  std::string line;
  line.reserve(32 + o.record->calendar.size() + o.record->summary.size());
  append_agenda_line(line, day, o);
  return line;
}

int run_agenda(const std::string& install_folder, const std::vector<std::string>& args) {
  if (args.size() != 2) return bad_arguments("--agenda needs two dates");
  const std::optional<Edate> from = parse_agenda_day(args[0]), to = parse_agenda_day(args[1]);
  if (!from) return bad_arguments("not a date: " + echoed_word(args[0]));
  if (!to) return bad_arguments("not a date: " + echoed_word(args[1]));
  if (*to < *from) return bad_arguments("the range ends before it starts");

  // Standard output carries the agenda only: trace and warnings go to the
  // error stream.
  console_out_to_stderr(true);
  // A printed agenda without one of the calendars would look complete:
  // an unreadable calendar ends it with the reason, as at start-up.
  if (const int status = load_for_console(install_folder, LoadFor::ReadingOnly); status != 0)
    return status;

  // Written a stretch of days at a time, so that an agenda over centuries
  // needs no more memory than one stretch (the index keeps a few years of
  // each rule's dates at most).
  const OccurrenceIndex index(view_settings());
  constexpr std::int64_t STRETCH_DAYS = 92;
  std::string out;
  // The reason of the first write that failed (its errno), 0 while none did:
  // taken at the failure, before anything else can change errno.
  int write_error = 0;
  const std::int64_t last = day_number(*to);
  for (std::int64_t first = day_number(*from); first <= last && write_error == 0; first += STRETCH_DAYS) {
    const std::int64_t end = std::min(first + STRETCH_DAYS - 1, last);
    std::vector<DayOccurrences> days = index.days(civil_from_days(first), civil_from_days(end));
    leave_out_hidden(days);
    for (const DayOccurrences& day : days)
      for (const Occurrence& o : day.occurrences) append_agenda_line(out, day.date, o);
    errno = 0;
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::ferror(stdout))
      write_error = errno != 0 ? errno : EIO;
    out.clear();
  }
  errno = 0;
  if (write_error == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) write_error = errno != 0 ? errno : EIO;
  const int status = write_error != 0 ? 1 : 0;
  if (status != 0) console_err(std::string("mobrin: cannot write the agenda: ") + std::strerror(write_error));
  // The loaded calendars die with the process: freeing tens of thousands
  // of records and components one by one only delays the exit.
  std::cout.flush();
  std::cerr.flush();
  std::_Exit(status);
}

}  // namespace mobrin
