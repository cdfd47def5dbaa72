#include "store/zones.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <ctime>
#include <optional>

#include "base/trace.h"
#include "ical/datetime.h"
#include "ical/text.h"
#include "ical/write.h"
#include "store/view_notices.h"
#include "store/vtimezone_check.h"
#include "store/vtimezone_zone.h"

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

// The calendar's VTIMEZONE named `tzid`. A TZID's value is TEXT (RFC 5545
// 3.3.11, 3.8.3.1): Outlook's "TZID:Kuala Lumpur\, Singapore" is the zone
// its events quote as TZID="Kuala Lumpur, Singapore". A raw value equal to
// `tzid` is taken when none reads so.
const ical::Component* own_vtimezone(const ical::Component& tree, const std::string& tzid) {
  const ical::Component* as_written = nullptr;
  for (const auto& vtz : tree.children("VTIMEZONE")) {
    const ical::Property* id = vtz->find("TZID");
    if (!id) continue;
    if (ical::text_unescape(id->value()) == tzid) return vtz.get();
    if (!as_written && id->value() == tzid) as_written = vtz.get();
  }
  return as_written;
}

}  // namespace

const Zone& utc_zone() {
  static const UtcZone zone;
  return zone;
}

const Zone& local_zone() {
  static const LocalZone zone;
  return zone;
}

std::unique_ptr<Zone> zone_from_vtimezone(const ical::Component& vtimezone, ZoneReading reading,
                                          std::string* refused) {
  // Whatever the rules say, libical sees them only once they are known to
  // cost a bounded work.
  const VtimezoneCheck check = check_vtimezone(vtimezone);
  if (!check.usable()) {
    if (refused) *refused = check.refused;
    return nullptr;
  }
  // libical reads only this component's text, never a whole file.
  return vtimezone_zone(ical::serialize(vtimezone), reading, check.repeats_from_day);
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
  std::string refused;
  if (const ical::Component* vtz = own_vtimezone(tree, tzid)) {
    zone = zone_from_vtimezone(*vtz, ZoneReading::Quick, &refused);
    const auto coverage = coverage_of(*vtz);
    if (zone && coverage)
      if (auto named = zone_from_name(tzid))
        zone = std::make_unique<CoveredZone>(std::move(zone), std::move(named), *coverage);
  }
  if (!zone) zone = zone_from_name(tzid);
  if (!refused.empty())
    note_view_problem(calendar, "time zone \"" + tzid + "\" has rules that cannot be used (" + refused + "); " +
                                    (zone ? "the zone of that name is used instead"
                                          : "its times are taken as written"));
  else if (!zone)
    note_view_problem(calendar, "unknown time zone \"" + tzid + "\"; its times are taken as written");
  return (zones_[key] = std::move(zone)).get();
}

}  // namespace mobrin
