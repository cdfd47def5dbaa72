#pragma once
// Local date and time in iCalendar form, and event uids. The clock can be
// replaced (tests) so that names built from the time are predictable.
#include <ctime>
#include <functional>
#include <string>

#include "store/edate.h"

namespace mobrin {

// Seconds since the epoch as the store reads "now"; an empty function
// restores the system clock. Returns the previous source.
using ClockSource = std::function<std::time_t()>;
ClockSource set_clock_source(ClockSource source);
std::tm local_now();            // broken-down local time of one clock reading
Edate local_today();
// The date and time of day of a broken-down time, as a DATE-TIME value.
ical::DateTimeValue datetime_of(const std::tm& t);

std::string icalendar_date_now();      // yyyymmdd
std::string icalendar_datetime_now();  // yyyymmddThhmmss, floating
// The same instant in UTC, yyyymmddThhmmssZ, as DTSTAMP, CREATED and
// LAST-MODIFIED must be written.
std::string icalendar_utc_datetime_now();
// "Mobrin-date%y%m%d-time%H%M%S-pid<N>-<16 hex digits>": the random part,
// from the system's random source, keeps uids made on two machines (or in
// one second) apart.
std::string icalendar_unique_id();
// 16 lower-case hex digits from the system's random source.
std::string random_hex16();
// `t` formatted with strftime's `format` (used for uids and backup names).
std::string format_local_time(const std::tm& t, const char* format);

// A uid no event loaded or made in this run has: icalendar_unique_id(),
// or, when that is taken, the same with "-2", "-3"... added. The uid is
// recorded as in use.
std::string new_unique_uid();
// Records a loaded or made uid (only those of this program's form are kept,
// as no other can equal a new one).
void note_uid_in_use(const std::string& uid);
bool uid_in_use(const std::string& uid);
void forget_uids_in_use();

}  // namespace mobrin
