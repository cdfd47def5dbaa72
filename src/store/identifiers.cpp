/*
 * Reads the clock, through a replaceable source, and turns a reading into iCalendar dates, stamps
 * and event uids. Local and UTC forms share the source and the formatting, and differ in the
 * conversion from epoch seconds. A new uid joins local time, process id and random digits, then is
 * checked against a process-wide set. That set is filled by note_uid_in_use and by new_unique_uid
 * itself, so loaded uids must be noted before new ones are made for the check to cover them.
 */
#include "store/identifiers.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstdint>
#include <random>

#include <unordered_set>

#include "base/names.h"
#include "ical/datetime.h"

namespace mobrin {
namespace {

ClockSource& clock_source() {
  static ClockSource source;
  return source;
}

std::unordered_set<std::string>& uids_in_use() {
  static std::unordered_set<std::string> uids;
  return uids;
}

// tm_sec can be 60 in a leap second; a DATE-TIME allows it too.
std::string format_datetime(const ical::DateTimeValue& v) {
  return ical::format_datetime(v.year, v.month, v.day, v.hour, v.minute, v.second);
}

}  // namespace

ClockSource set_clock_source(ClockSource source) {
  std::swap(clock_source(), source);
  return source;
}

std::tm local_now() {
  std::time_t t = clock_source() ? clock_source()() : std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

ical::DateTimeValue datetime_of(const std::tm& t) {
  // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 2 becomes March 2024.
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, true, t.tm_hour, t.tm_min, t.tm_sec};
}

Edate local_today() { return Edate::from_datetime(datetime_of(local_now())); }

std::string icalendar_date_now() {
  const Edate today = local_today();
  return ical::format_date(today.year, today.month, today.day);
}

std::string icalendar_datetime_now() { return format_datetime(datetime_of(local_now())); }

std::string icalendar_utc_datetime_now() {
  const std::time_t t = clock_source() ? clock_source()() : std::time(nullptr);
  std::tm u{};
  gmtime_r(&t, &u);
  return format_datetime(datetime_of(u)) + "Z";
}

std::string random_hex16() {
  std::uint64_t r = 0;
  if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
    std::random_device device;  // the same source, reached another way
    r = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }
  static const char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the right, four bits at a time, so leading zeros stay: 0x2a gives fourteen zeros
  // and then "2a".
  for (int i = 15; i >= 0; --i, r >>= 4) out[static_cast<std::size_t>(i)] = digits[r & 15];
  return out;
}

std::string format_local_time(const std::tm& t, const char* format) {
  char buf[128];
  std::size_t n = std::strftime(buf, sizeof buf, format, &t);
  // strftime returns 0 when the result and its terminator do not fit the 128 bytes, which gives an
  // empty string here.
  return std::string(buf, n);
}

std::string icalendar_unique_id() {
  return std::string(PROGRAM) + "-" + format_local_time(local_now(), "date%y%m%d-time%H%M%S") +
         "-pid" + std::to_string(::getpid()) + "-" + random_hex16();
}

std::string new_unique_uid() {
  const std::string base = icalendar_unique_id();
  std::string uid = base;
  // Counts on from one fixed base: if it and its "-2" are taken, the result ends in "-3".
  for (int n = 2; uids_in_use().count(uid); ++n) uid = base + "-" + std::to_string(n);
  uids_in_use().insert(uid);
  return uid;
}

namespace {
// Only uids of this program's form can meet one that new_unique_uid makes,
// so others are not kept.
bool could_collide(const std::string& uid) {
  return uid.size() > std::char_traits<char>::length(PROGRAM) && uid.starts_with(PROGRAM) &&
         uid[std::char_traits<char>::length(PROGRAM)] == '-';
}
}  // namespace

void note_uid_in_use(const std::string& uid) {
  if (could_collide(uid)) uids_in_use().insert(uid);
}
bool uid_in_use(const std::string& uid) { return could_collide(uid) && uids_in_use().count(uid) != 0; }
void forget_uids_in_use() { uids_in_use().clear(); }

}  // namespace mobrin
