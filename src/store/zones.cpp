#include "store/zones.h"

#include <libical/ical.h>
#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <ctime>
#include <optional>

#include "base/trace.h"
#include "ical/datetime.h"
#include "ical/write.h"

namespace mobrin {
namespace {

class UtcZone final : public Zone {
 public:
  CivilSeconds to_utc(CivilSeconds wall) const override { return wall; }
  CivilSeconds from_utc(CivilSeconds utc) const override { return utc; }
};

// The C library's idea of local time honours TZ exactly as every other
// program on the computer does.
class LocalZone final : public Zone {
 public:
  CivilSeconds from_utc(CivilSeconds utc) const override { return utc + offset_at(utc); }
  // Offsets change at most once within two days: the offset of the day
  // before is the one in force before a change near `wall`.
  CivilSeconds to_utc(CivilSeconds wall) const override {
    const CivilSeconds before = wall - offset_at(wall - SECONDS_PER_DAY);
    if (from_utc(before) == wall) return before;  // also the earlier of a repeat
    const CivilSeconds after = wall - offset_at(wall + SECONDS_PER_DAY);
    if (from_utc(after) == wall) return after;
    return before;  // skipped by the change
  }

 private:
  static CivilSeconds offset_at(CivilSeconds utc) {
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    return tm.tm_gmtoff;
  }
};

struct IcalZoneFree {
  void operator()(icaltimezone* z) const { icaltimezone_free(z, 1); }
};

icaltimetype ical_time(CivilSeconds s, icaltimezone* zone) {
  const ical::DateTimeValue v = civil_value(s, true);
  icaltimetype t = icaltime_null_time();
  t.year = v.year;
  t.month = v.month;
  t.day = v.day;
  t.hour = v.hour;
  t.minute = v.minute;
  t.second = v.second;
  t.zone = zone;
  return t;
}

using IcalZonePtr = std::unique_ptr<icaltimezone, IcalZoneFree>;

// A VTIMEZONE read by libical; nullptr when libical cannot use it. `comp`
// is owned by the zone made (or freed).
IcalZonePtr ical_zone(icalcomponent* comp) {
  if (icalcomponent_isa(comp) != ICAL_VTIMEZONE_COMPONENT ||
      !icalcomponent_get_first_component(comp, ICAL_ANY_COMPONENT)) {
    icalcomponent_free(comp);
    return nullptr;
  }
  icaltimezone* zone = icaltimezone_new();
  if (!icaltimezone_set_component(zone, comp)) {
    icalcomponent_free(comp);
    icaltimezone_free(zone, 1);
    return nullptr;
  }
  return IcalZonePtr(zone);  // the zone owns comp now
}

CivilSeconds ical_to_utc(icaltimezone* zone, CivilSeconds wall) {
  icaltimetype t = ical_time(wall, zone);
  int dst = 0;
  return wall - icaltimezone_get_utc_offset(zone, &t, &dst);
}

CivilSeconds ical_from_utc(icaltimezone* zone, CivilSeconds utc) {
  icaltimetype t = ical_time(utc, icaltimezone_get_utc_timezone());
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
  explicit VtimezoneZone(std::string text) : text_(std::move(text)) {}
  // False when libical cannot use the definition.
  bool valid(ZoneReading reading) {
    if (!whole()) return false;
    if (reading == ZoneReading::Quick) recent();
    return true;
  }

  CivilSeconds to_utc(CivilSeconds wall) const override {
    if (auto shift = shift_for(year_of(wall))) return ical_to_utc(recent_.get(), wall + *shift) - *shift;
    return ical_to_utc(whole(), wall);
  }
  CivilSeconds from_utc(CivilSeconds utc) const override {
    if (auto shift = shift_for(year_of(utc))) return ical_from_utc(recent_.get(), utc + *shift) - *shift;
    return ical_from_utc(whole(), utc);
  }

 private:
  // The definition read from a recent year on, when it can be.
  bool recent() {
    icalcomponent* comp = icalparser_parse_string(text_.c_str());
    if (!comp) return false;
    if (icalcomponent_isa(comp) != ICAL_VTIMEZONE_COMPONENT) {
      icalcomponent_free(comp);
      return false;
    }
    // The first year every rule has started in.
    int started = 0;
    bool any = false;
    for (icalcomponent* obs = icalcomponent_get_first_component(comp, ICAL_ANY_COMPONENT); obs;
         obs = icalcomponent_get_next_component(comp, ICAL_ANY_COMPONENT)) {
      icalproperty* start = icalcomponent_get_first_property(obs, ICAL_DTSTART_PROPERTY);
      icalproperty* rule = icalcomponent_get_first_property(obs, ICAL_RRULE_PROPERTY);
      if (!start || !rule || icalcomponent_count_properties(obs, ICAL_RRULE_PROPERTY) != 1 ||
          icalcomponent_get_first_property(obs, ICAL_RDATE_PROPERTY) ||
          icalcomponent_get_first_property(obs, ICAL_EXDATE_PROPERTY) || !yearly_by_weekday(icalproperty_get_rrule(rule))) {
        icalcomponent_free(comp);
        icalerror_clear_errno();
        return false;
      }
      started = std::max(started, icalproperty_get_dtstart(start).year + 1);
      any = true;
    }
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    // libical steps every zone to five years past today in any case.
    const int from = std::max(started, today.tm_year + 1900 - 3);
    if (!any || from < CYCLE_FIRST + 2 || from > CYCLE_LAST - 2 * CYCLE_YEARS) {
      icalcomponent_free(comp);
      return false;
    }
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
      if (icaltime_is_null_time(first)) {
        icalcomponent_free(comp);
        icalerror_clear_errno();
        return false;
      }
      icalproperty_set_dtstart(start, first);
    }
    icalerror_clear_errno();
    recent_ = ical_zone(comp);
    if (!recent_) return false;
    first_year_ = from + 2;
    started_ = started + 2;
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
    if (!whole_) {
      icalcomponent* comp = icalparser_parse_string(text_.c_str());
      if (comp) whole_ = ical_zone(comp);
      icalerror_clear_errno();
    }
    return whole_.get();
  }
  icaltimezone* whole() const { return whole_.get(); }  // made by valid()

  std::string text_;
  IcalZonePtr recent_;
  int first_year_ = 0, started_ = 0;
  IcalZonePtr whole_;
};

class IcuZone final : public Zone {
 public:
  explicit IcuZone(std::unique_ptr<icu::BasicTimeZone> zone) : zone_(std::move(zone)) {}
  CivilSeconds to_utc(CivilSeconds wall) const override {
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone_->getOffsetFromLocal(static_cast<UDate>(wall) * 1000.0, UCAL_TZ_LOCAL_FORMER,
                              UCAL_TZ_LOCAL_FORMER, raw, dst, status);
    if (U_FAILURE(status)) return wall;
    return wall - (raw + dst) / 1000;
  }
  CivilSeconds from_utc(CivilSeconds utc) const override {
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone_->getOffset(static_cast<UDate>(utc) * 1000.0, false, raw, dst, status);
    if (U_FAILURE(status)) return utc;
    return utc + (raw + dst) / 1000;
  }

 private:
  std::unique_ptr<icu::BasicTimeZone> zone_;
};

std::unique_ptr<Zone> icu_zone(const icu::UnicodeString& id) {
  std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(id));
  if (!tz || *tz == icu::TimeZone::getUnknown()) return nullptr;
  auto* basic = dynamic_cast<icu::BasicTimeZone*>(tz.get());
  if (!basic) return nullptr;
  tz.release();
  return std::make_unique<IcuZone>(std::unique_ptr<icu::BasicTimeZone>(basic));
}

// The span of wall times a VTIMEZONE's observances define: from its first
// onset to its last, or on without end when a rule repeats without end.
struct Coverage {
  CivilSeconds first = 0, last = 0;
  bool open = false;
};

std::optional<Coverage> coverage_of(const ical::Component& vtimezone) {
  std::optional<Coverage> c;
  auto extend = [&c](CivilSeconds s) {
    if (!c) c = Coverage{s, s, false};
    c->first = std::min(c->first, s);
    c->last = std::max(c->last, s);
  };
  for (const char* kind : {"STANDARD", "DAYLIGHT"})
    for (const auto& obs : vtimezone.children(kind)) {
      const ical::Property* start = obs->find("DTSTART");
      const auto onset = start ? ical::parse_date_or_datetime(start->value()) : std::nullopt;
      if (!onset) continue;
      extend(civil_seconds(*onset));
      for (const ical::Property* rule : obs->find_all("RRULE")) {
        const std::string_view v = rule->value();
        const std::size_t until = v.find("UNTIL=");
        if (until != std::string_view::npos) {
          if (auto end = ical::parse_date_or_datetime(v.substr(until + 6, v.find(';', until) - until - 6)))
            extend(civil_seconds(*end));
        } else {
          c->open = true;  // no end, or a count: taken as reaching on
        }
      }
      for (const ical::Property* rdate : obs->find_all("RDATE"))
        if (auto d = ical::parse_date_or_datetime(rdate->value().substr(0, rdate->value().find(','))))
          extend(civil_seconds(*d));
    }
  return c;
}

// A calendar's VTIMEZONE where its observances say something, and the zone
// of the same name before its first onset and after its last: such cut-down
// definitions (only the years their writer needed) are common, and RFC 5545
// leaves the times outside them undefined.
class CoveredZone final : public Zone {
 public:
  CoveredZone(std::unique_ptr<Zone> own, std::unique_ptr<Zone> named, Coverage c)
      : own_(std::move(own)), named_(std::move(named)), c_(c) {}
  CivilSeconds to_utc(CivilSeconds wall) const override {
    return covers(wall) ? own_->to_utc(wall) : named_->to_utc(wall);
  }
  CivilSeconds from_utc(CivilSeconds utc) const override {
    const CivilSeconds wall = own_->from_utc(utc);
    return covers(wall) ? wall : named_->from_utc(utc);
  }

 private:
  bool covers(CivilSeconds wall) const { return wall >= c_.first && (c_.open || wall <= c_.last); }
  std::unique_ptr<Zone> own_, named_;
  Coverage c_;
};

}  // namespace

const Zone& utc_zone() {
  static const UtcZone zone;
  return zone;
}

const Zone& local_zone() {
  static const LocalZone zone;
  return zone;
}

std::unique_ptr<Zone> zone_from_vtimezone(const ical::Component& vtimezone, ZoneReading reading) {
  // libical reads only this component's text, never a whole file.
  auto zone = std::make_unique<VtimezoneZone>(ical::serialize(vtimezone));
  if (!zone->valid(reading)) return nullptr;
  return zone;
}

std::unique_ptr<Zone> zone_from_name(std::string_view name) {
  const icu::UnicodeString id = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), name.size()));
  if (auto zone = icu_zone(id)) return zone;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString iana;
  icu::TimeZone::getIDForWindowsID(id, nullptr, iana, status);
  if (U_FAILURE(status) || iana.isEmpty()) return nullptr;
  return icu_zone(iana);
}

const Zone* ZoneResolver::find(const std::string& calendar, const ical::Component& tree,
                               const std::string& tzid) {
  auto key = std::make_pair(calendar, tzid);
  if (auto it = zones_.find(key); it != zones_.end()) return it->second.get();
  std::unique_ptr<Zone> zone;
  for (const auto& vtz : tree.children("VTIMEZONE")) {
    const ical::Property* id = vtz->find("TZID");
    if (id && id->value() == tzid) {
      zone = zone_from_vtimezone(*vtz);
      const auto coverage = coverage_of(*vtz);
      if (zone && coverage)
        if (auto named = zone_from_name(tzid))
          zone = std::make_unique<CoveredZone>(std::move(zone), std::move(named), *coverage);
      break;
    }
  }
  if (!zone) zone = zone_from_name(tzid);
  if (!zone)
    console_err("Warning: " + calendar + ": unknown time zone \"" + tzid +
                "\"; its times are taken as written");
  return (zones_[key] = std::move(zone)).get();
}

}  // namespace mobrin
