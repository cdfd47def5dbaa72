#include "store/vtimezone_zone.h"

#include <libical/ical.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <utility>

#include "ical/datetime.h"
#include "store/civil_time.h"
#include "store/libical_time.h"
#include "store/vtimezone_check.h"

namespace mobrin {
namespace {

struct IcalZoneFree {
  void operator()(icaltimezone* z) const { icaltimezone_free(z, 1); }
};
struct IcalComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using IcalComponentPtr = std::unique_ptr<icalcomponent, IcalComponentFree>;

// The definition read by libical; null when it does not read. libical's
// error flag is cleared: it would linger into the next call.
IcalComponentPtr parse_vtimezone(const std::string& text) {
  IcalComponentPtr comp(icalparser_parse_string(text.c_str()));
  icalerror_clear_errno();
  return comp;
}


using IcalZonePtr = std::unique_ptr<icaltimezone, IcalZoneFree>;

// A VTIMEZONE read by libical; nullptr when libical cannot use it.
IcalZonePtr ical_zone(IcalComponentPtr comp) {
  if (!comp || icalcomponent_isa(comp.get()) != ICAL_VTIMEZONE_COMPONENT ||
      !icalcomponent_get_first_component(comp.get(), ICAL_ANY_COMPONENT))
    return nullptr;
  IcalZonePtr zone(icaltimezone_new());
  if (!icaltimezone_set_component(zone.get(), comp.get())) return nullptr;
  comp.release();  // the zone owns it now
  return zone;
}

CivilSeconds ical_from_utc(icaltimezone* zone, CivilSeconds utc) {
  icaltimetype t = libical_time(utc, false, icaltimezone_get_utc_timezone());
  int dst = 0;
  return utc + icaltimezone_get_utc_offset_of_utc_time(zone, &t, &dst);
}

bool none(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }

// A rule of a zone's observance that falls on the same days in any two
// years whose calendars agree: every year, in one month, on weekdays that
// each month has (the first to fourth or the last of one, or all of them).
bool yearly_by_weekday(const icalrecurrencetype& r) {
  if (r.freq != ICAL_YEARLY_RECURRENCE || r.count != 0 || !icaltime_is_null_time(r.until) || r.interval > 1 ||
      r.rscale != nullptr)
    return false;
  if (none(r.by_month) || r.by_month[1] != ICAL_RECURRENCE_ARRAY_MAX || none(r.by_day)) return false;
  for (const short* list : {r.by_second, r.by_minute, r.by_hour, r.by_month_day, r.by_year_day, r.by_week_no,
                            r.by_set_pos})
    if (!none(list)) return false;
  for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    const int pos = icalrecurrencetype_day_position(r.by_day[i]);
    if (pos < -1 || pos > 4) return false;
  }
  return true;
}

int year_of(CivilSeconds s) { return civil_from_days(day_of(s)).year; }

// Every 28 years the Gregorian calendar repeats its weekdays, from 1901 to
// 2099.
constexpr int CYCLE_YEARS = 28;
constexpr CivilSeconds CYCLE_SECONDS = 10227 * SECONDS_PER_DAY;
constexpr int CYCLE_FIRST = 1901, CYCLE_LAST = 2099;

// libical works out no change of offset past its last year (2582), and
// works all its changes out again for every time asked past it; the month
// window pages to 9999. The Gregorian calendar repeats exactly every 400
// years (146097 days, a whole number of weeks), and so do the changes of a
// zone whose rules repeat without end by a step that divides 400 years
// (vtimezone_check.h tells from when): a time 400 years or more past the
// later of 2100 and that day is converted as the same time 400*k years
// earlier, when those 400 years end before libical's last year. Any other
// time past libical's last year takes the offset in force at its end.
constexpr CivilSeconds CYCLE_400_SECONDS = 146097 * SECONDS_PER_DAY;
const CivilSeconds FOLD_EARLIEST = days_from_civil(2100, 1, 1) * SECONDS_PER_DAY;
const CivilSeconds LIBICAL_FIRST_OF_LAST_YEAR = days_from_civil(LIBICAL_LAST_ZONE_YEAR, 1, 1) * SECONDS_PER_DAY;
const CivilSeconds LIBICAL_LAST_DAY = days_from_civil(LIBICAL_LAST_ZONE_YEAR, 12, 31) * SECONDS_PER_DAY;

// The first time of the 400 years later times are converted in; nullopt
// when none.
std::optional<CivilSeconds> fold_start(std::optional<std::int64_t> repeats_from_day) {
  if (!repeats_from_day) return std::nullopt;
  const CivilSeconds start = std::max(FOLD_EARLIEST, (*repeats_from_day + 1) * SECONDS_PER_DAY);
  if (start + CYCLE_400_SECONDS > LIBICAL_FIRST_OF_LAST_YEAR) return std::nullopt;
  return start;
}

// A zone of a VTIMEZONE, by libical. libical works out a zone's changes
// of offset from each observance's DTSTART (often 1970) to five years
// past today, stepping the rules at some 75,000 instructions a date, the
// first time a zone converts a time. A zone whose observances all repeat
// every year by weekday without end changes on the same days in years
// whose calendars agree, once every rule has started: such a zone is also
// read from a recent year on (its DTSTARTs moved to their dates in that
// year), and a time of an earlier year is converted as the same time 28
// years on (or more), which gives the same offset. Other times and other
// zones use the whole definition, stepped when first needed.
class VtimezoneZone final : public Zone {
 public:
  VtimezoneZone(std::string text, std::optional<std::int64_t> repeats_from_day)
      : text_(std::move(text)), fold_start_(fold_start(repeats_from_day)) {}
  // False when libical cannot use the definition.
  bool valid(ZoneReading reading) {
    if (!whole()) return false;
    if (reading == ZoneReading::Quick) recent();
    return true;
  }

  // libical reads a wall time that a change skips with the offset after
  // the change, and one that it repeats with the later offset; RFC 5545
  // 3.3.5 asks for the offset before the change in both. A zone changes at
  // most once within two days (a VTIMEZONE that does more is read as it
  // can be): the offset of the day before is the one before a change near
  // `wall`.
  CivilSeconds to_utc(CivilSeconds wall) const override {
    const CivilSeconds before = wall - offset_at(wall - SECONDS_PER_DAY);
    if (from_utc(before) == wall) return before;  // also the earlier of a repeat
    const CivilSeconds after = wall - offset_at(wall + SECONDS_PER_DAY);
    if (from_utc(after) == wall) return after;
    return before;  // skipped by the change
  }
  CivilSeconds from_utc(CivilSeconds utc) const override {
    const CivilSeconds back = fold(utc);
    return unfolded_from_utc(utc - back) + back;
  }

 private:
  // How far back a time is converted: a whole number of 400 years.
  CivilSeconds fold(CivilSeconds t) const {
    if (!fold_start_ || t < *fold_start_ + CYCLE_400_SECONDS) return 0;
    return (t - *fold_start_) / CYCLE_400_SECONDS * CYCLE_400_SECONDS;
  }

  CivilSeconds offset_at(CivilSeconds utc) const { return from_utc(utc) - utc; }
  CivilSeconds unfolded_from_utc(CivilSeconds utc) const {
    if (utc > LIBICAL_LAST_DAY) return unfolded_from_utc(LIBICAL_LAST_DAY) + (utc - LIBICAL_LAST_DAY);
    if (auto shift = shift_for(year_of(utc))) return ical_from_utc(recent_.get(), utc + *shift) - *shift;
    return ical_from_utc(whole(), utc);
  }

  // The definition read from a recent year on, when it can be.
  bool recent() {
    IcalComponentPtr comp = parse_vtimezone(text_);
    if (!comp || icalcomponent_isa(comp.get()) != ICAL_VTIMEZONE_COMPONENT) return false;
    const std::optional<int> started = rules_started(comp.get());
    if (!started) return false;
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    // libical steps every zone to five years past today in any case.
    const int from = std::max(*started, today.tm_year + 1900 - 3);
    if (from < CYCLE_FIRST + 2 || from > CYCLE_LAST - 2 * CYCLE_YEARS) return false;
    const bool moved = move_starts_to(comp.get(), from);
    icalerror_clear_errno();
    if (!moved) return false;
    recent_ = ical_zone(std::move(comp));
    if (!recent_) return false;
    first_year_ = from + 2;
    started_ = *started + 2;
    return true;
  }

  // The first year every observance's rule has started in; nullopt unless
  // each has one rule, repeating yearly by weekday without end, and no
  // RDATE or EXDATE.
  static std::optional<int> rules_started(icalcomponent* comp) {
    int started = 0;
    bool any = false;
    for (icalcomponent* obs = icalcomponent_get_first_component(comp, ICAL_ANY_COMPONENT); obs;
         obs = icalcomponent_get_next_component(comp, ICAL_ANY_COMPONENT)) {
      icalproperty* start = icalcomponent_get_first_property(obs, ICAL_DTSTART_PROPERTY);
      icalproperty* rule = icalcomponent_get_first_property(obs, ICAL_RRULE_PROPERTY);
      if (!start || !rule || icalcomponent_count_properties(obs, ICAL_RRULE_PROPERTY) != 1 ||
          icalcomponent_get_first_property(obs, ICAL_RDATE_PROPERTY) ||
          icalcomponent_get_first_property(obs, ICAL_EXDATE_PROPERTY) || !yearly_by_weekday(icalproperty_get_rrule(rule))) {
        icalerror_clear_errno();
        return std::nullopt;
      }
      started = std::max(started, icalproperty_get_dtstart(start).year + 1);
      any = true;
    }
    return any ? std::optional(started) : std::nullopt;
  }

  // Moves each observance's DTSTART to its rule's date in year `from`;
  // false when a rule has none there.
  static bool move_starts_to(icalcomponent* comp, int from) {
    for (icalcomponent* obs = icalcomponent_get_first_component(comp, ICAL_ANY_COMPONENT); obs;
         obs = icalcomponent_get_next_component(comp, ICAL_ANY_COMPONENT)) {
      icalproperty* start = icalcomponent_get_first_property(obs, ICAL_DTSTART_PROPERTY);
      const icaltimetype dtstart = icalproperty_get_dtstart(start);
      std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> it(
          icalrecur_iterator_new(icalproperty_get_rrule(icalcomponent_get_first_property(obs, ICAL_RRULE_PROPERTY)),
                                 dtstart),
          icalrecur_iterator_free);
      icaltimetype first = icaltime_null_time();  // its date in year `from`
      if (it && dtstart.year < from - 1) {
        icaltimetype jump = icaltime_null_time();
        jump.year = from - 1;
        jump.month = jump.day = 1;
        icalrecur_iterator_set_start(it.get(), jump);
      }
      for (int step = 0; it && step < 400; ++step) {
        const icaltimetype t = icalrecur_iterator_next(it.get());
        if (icaltime_is_null_time(t) || t.year > from) break;
        if (t.year == from) {
          first = t;
          break;
        }
      }
      if (icaltime_is_null_time(first)) return false;
      icalproperty_set_dtstart(start, first);
    }
    return true;
  }

  // How far to move a time of `year` for the recent definition to convert
  // it; nullopt when only the whole one can (a year before every rule
  // started, or outside the years the calendar repeats in).
  std::optional<CivilSeconds> shift_for(int year) const {
    if (!recent_ || year < started_ || year < CYCLE_FIRST + 1 || year > CYCLE_LAST - 1) return std::nullopt;
    if (year >= first_year_) return 0;
    const int cycles = (first_year_ - year + CYCLE_YEARS - 1) / CYCLE_YEARS;
    if (year + cycles * CYCLE_YEARS > CYCLE_LAST - 1) return std::nullopt;
    return cycles * CYCLE_SECONDS;
  }

  icaltimezone* whole() {
    if (!whole_) whole_ = ical_zone(parse_vtimezone(text_));
    return whole_.get();
  }
  icaltimezone* whole() const { return whole_.get(); }  // made by valid()

  std::string text_;
  std::optional<CivilSeconds> fold_start_;
  IcalZonePtr recent_;
  int first_year_ = 0, started_ = 0;
  IcalZonePtr whole_;
};

}  // namespace

std::unique_ptr<Zone> vtimezone_zone(std::string text, ZoneReading reading,
                                     std::optional<std::int64_t> repeats_from_day) {
  auto zone = std::make_unique<VtimezoneZone>(std::move(text), repeats_from_day);
  if (!zone->valid(reading)) return nullptr;
  return zone;
}

}  // namespace mobrin
