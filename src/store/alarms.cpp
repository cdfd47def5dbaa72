/*
 * Turns an event's VALARM components into Alarm records and works out when each goes off.
 * read_alarms() drops an alarm whose trigger cannot be read, but lets other malformed properties
 * fall back to their defaults. The trigger stays relative in the record; moments() applies it to
 * one occurrence's start and end, so the same record serves each occurrence.
 */
#include "store/alarms.h"

#include <algorithm>

#include "base/ascii.h"
#include "ical/datetime.h"
#include "ical/text.h"
#include "store/civil_time.h"
#include "store/duration_value.h"
#include "store/occurrence_events.h"
#include "store/zones.h"

namespace mobrin {

namespace {

// A REPEAT beyond this is a file's mistake, not a wish to be reminded
// every minute for a year: it is held to this many.
constexpr int MAX_REPEAT = 100;

// The VALUE parameter alone decides how the text is read: without VALUE=DATE-TIME it goes to the
// duration parser. A RELATED other than END, or none, anchors the offset to the start.
std::optional<AlarmTrigger> read_trigger(const ical::Property& p) {
  AlarmTrigger t;
  const std::optional<std::string> value_type = p.param("VALUE");
  if (value_type && iequals(*value_type, "DATE-TIME")) {
    const auto at = parse_utc_moment(p.value());
    if (!at) return std::nullopt;
    t.anchor = AlarmTrigger::Anchor::Absolute;
    t.at = *at;
    return t;
  }
  const auto offset = parse_duration_seconds(p.value());
  if (!offset) return std::nullopt;
  const std::optional<std::string> related = p.param("RELATED");
  t.anchor = related && iequals(*related, "END") ? AlarmTrigger::Anchor::End : AlarmTrigger::Anchor::Start;
  t.offset = *offset;
  return t;
}

}  // namespace

std::optional<UtcSeconds> parse_utc_moment(std::string_view raw) {
  const auto v = ical::parse_date_or_datetime(raw);
  if (!v || !v->has_time) return std::nullopt;
  const CivilSeconds wall = civil_seconds(*v);
  // The wall time is already UTC when the raw text is marked so; otherwise it is taken as local
  // time and converted.
  return ical::is_utc(raw) ? wall : local_zone().to_utc(wall);
}

std::string format_utc_moment(UtcSeconds t) {
  const ical::DateTimeValue v = civil_value(t, true);
  return ical::format_datetime(v.year, v.month, v.day, v.hour, v.minute, v.second) + "Z";
}

// An absolute trigger ignores both arguments. With start 1000, offset -600, repeat 2 and interval
// 300 the result is 400, 700, 1000: the first moment plus `repeat` more.
std::vector<UtcSeconds> Alarm::moments(UtcSeconds start, UtcSeconds end) const {
  UtcSeconds first = trigger.at;
  if (trigger.anchor == AlarmTrigger::Anchor::Start) first = start + trigger.offset;
  if (trigger.anchor == AlarmTrigger::Anchor::End) first = end + trigger.offset;
  std::vector<UtcSeconds> out{first};
  for (int k = 1; k <= repeat; ++k) out.push_back(first + k * interval);
  return out;
}

std::vector<Alarm> read_alarms(const ical::Component& vevent) {
  std::vector<Alarm> out;
  std::size_t index = 0;
  for (const ical::ComponentPtr& c : vevent.children("VALARM")) {
    // Counted before any skip, so the index still matches the position among the VALARM children
    // when an earlier one is dropped.
    const std::size_t this_index = index++;
    const ical::Property* trigger = c->find("TRIGGER");
    if (!trigger) continue;
    const std::optional<AlarmTrigger> t = read_trigger(*trigger);
    if (!t) continue;
    Alarm a;
    a.component = c;
    a.index = this_index;
    a.trigger = *t;
    if (const ical::Property* action = c->find("ACTION")) a.action = to_upper_ascii(action->value());
    const ical::Property* repeat = c->find("REPEAT");
    const ical::Property* duration = c->find("DURATION");
    if (repeat && duration) {
      const auto interval = parse_duration_seconds(duration->value());
      int n = 0;
      // Capping after each digit keeps `n` from overflowing, however long the number: "250" goes
      // 2, 25, 100. A character that is not a digit, a sign or space included, resets it to 0,
      // which means no repeats.
      for (char ch : repeat->value()) {
        if (ch < '0' || ch > '9') {
          n = 0;
          break;
        }
        n = std::min(MAX_REPEAT, n * 10 + (ch - '0'));
      }
      // A repeat needs a forward step, or it would ring at one moment again.
      if (interval && *interval > 0 && n > 0) {
        a.repeat = n;
        a.interval = *interval;
      }
    }
    // A value that does not parse leaves this unset, so the alarm counts as not acknowledged.
    if (const ical::Property* ack = c->find("ACKNOWLEDGED")) a.acknowledged = parse_utc_moment(ack->value());
    if (const ical::Property* uid = c->find("UID")) a.uid = ical::text_unescape(uid->value());
    // Relations of another or no RELTYPE are passed over; if several say SNOOZE, the last one
    // wins.
    for (const ical::Property* rel : c->find_all("RELATED-TO")) {
      const std::optional<std::string> type = rel->param("RELTYPE");
      if (type && iequals(*type, "SNOOZE")) a.snooze_of = ical::text_unescape(rel->value());
    }
    if (const ical::Property* d = c->find("DESCRIPTION")) a.description = ical::text_unescape(d->value());
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace mobrin
