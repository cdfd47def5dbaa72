/*
 * Finds the moments at which alarms ring by reading the ringing alarms of CalendarsTable once and
 * joining them to occurrences on demand. The constructor fills a map from component to alarms;
 * between then answers from two sources, absolute triggers straight from the map and relative ones
 * from the occurrence index, whose records lead back to the map by the address of their component.
 * That link holds only while the map and the index know the same components, so take_in changes
 * both after an edit. next_after works by repeated calls of between.
 */
#include "store/due_reminders.h"

#include <algorithm>
#include <unordered_map>

#include "ical/text.h"
#include "store/civil_time.h"
#include "store/event_texts.h"
#include "store/occurrences.h"
#include "store/store_edit.h"
#include "store/tables.h"
#include "store/zones.h"

namespace mobrin {

namespace {

ViewSettings reminder_settings() {
  ViewSettings s;
  s.expandrepeats = true;
  s.localzones = true;
  return s;
}

Edate local_day(UtcSeconds t) {
  return civil_from_days(day_of(local_zone().from_utc(t)));
}

struct EventAlarms {
  std::string calendar;
  ical::ComponentPtr vevent;
  std::vector<Alarm> alarms;  // the ringing ones
};

std::string value_text(const ical::DateTimeValue& v) {
  return v.has_time ? ical::format_datetime(v.year, v.month, v.day, v.hour, v.minute, v.second)
                    : ical::format_date(v.year, v.month, v.day);
}

}  // namespace

struct ReminderFinder::Data {
  std::unique_ptr<OccurrenceIndex> index = std::make_unique<OccurrenceIndex>(reminder_settings());
  // The key is the component's address; the ComponentPtr in the value keeps the component alive,
  // so no other can take that address while the entry stands.
  std::unordered_map<const ical::Component*, EventAlarms> events;
  // How far before and after its occurrence's start an alarm can ring.
  // They only grow: one too wide makes a question look at a few more days,
  // never answer differently.
  std::int64_t lead = 0, lag = 0;
  bool any_relative = false;

  // Keeps the ringing alarms of `vevent` of `calendar`, if it has any.
  void read_event(const std::string& calendar, const ical::ComponentPtr& vevent);
};

void ReminderFinder::Data::read_event(const std::string& calendar, const ical::ComponentPtr& vevent) {
  if (vevent->name() != "VEVENT" || !vevent->has_child("VALARM")) return;
  // A cancelled event is shown, struck through by some, but not rung.
  if (const ical::Property* status = vevent->find("STATUS"); status && iequals(status->value(), "CANCELLED"))
    return;
  std::vector<Alarm> alarms = read_alarms(*vevent);
  std::erase_if(alarms, [](const Alarm& a) { return !a.rings(); });
  if (alarms.empty()) return;
  for (const Alarm& a : alarms) {
    if (a.trigger.anchor == AlarmTrigger::Anchor::Absolute) continue;
    any_relative = true;
    // The last repeat decides how late the alarm can ring: an offset of 600 with 2 repeats of 300
    // gives 1200, so lag becomes at least 1200, or 606000 when counted from the end.
    const std::int64_t last = a.trigger.offset + static_cast<std::int64_t>(a.repeat) * a.interval;
    // Repeats follow the first ring, so the offset alone sets the lead: -900 gives 900, and a
    // positive offset leaves it as it was.
    lead = std::max(lead, std::min(REMINDER_REACH, -a.trigger.offset));
    // An end lies after the start by the event's length: a week is
    // allowed for it within the reach.
    const std::int64_t end_extra = a.trigger.anchor == AlarmTrigger::Anchor::End ? 7 * 86400 : 0;
    lag = std::max(lag, std::min(REMINDER_REACH, last + end_extra));
  }
  events.insert_or_assign(vevent.get(), EventAlarms{calendar, vevent, std::move(alarms)});
}

ReminderFinder::ReminderFinder() : data_(std::make_unique<Data>()) {
  for (const auto& [name, tree] : CalendarsTable) {
    if (!tree) continue;
    for (const ical::Component::Item& item : tree->items())
      if (const auto* child = std::get_if<ical::ComponentPtr>(&item)) data_->read_event(name, *child);
  }
}

void ReminderFinder::take_in(const std::string& calendar, const ical::Component* left,
                             const ical::ComponentPtr& came) {
  if (left) data_->events.erase(left);
  if (came) data_->read_event(calendar, came);
  // An index that cannot take the edit in is built again from the tables, which hold the edit
  // already.
  if (!data_->index->take_in(calendar, left, came.get()))
    data_->index = std::make_unique<OccurrenceIndex>(reminder_settings());
}

ReminderFinder::~ReminderFinder() = default;

bool ReminderFinder::any() const { return !data_->events.empty(); }

std::vector<DueReminder> ReminderFinder::between(UtcSeconds from, UtcSeconds to) const {
  std::vector<DueReminder> out;
  if (to < from || data_->events.empty()) return out;
  auto make = [&](const EventAlarms& ev, const EventDataPtr& record, const Alarm& a, UtcSeconds due,
                  UtcSeconds start, const ical::DateTimeValue& local_start, const std::string& date, int k) {
    DueReminder r;
    r.record = record;
    r.vevent = ev.vevent;
    r.alarm = a;
    r.due = due;
    r.start = start;
    r.local_start = local_start;
    r.summary = loaded_text(ev.vevent->find("SUMMARY"));
    r.location = loaded_text(ev.vevent->find("LOCATION"));
    const ical::Property* uid = ev.vevent->find("UID");
    // The date is empty for an absolute trigger, which belongs to no one occurrence; `k` keeps
    // apart the rings of a repeating alarm.
    r.key = ev.calendar + '\n' + std::string(uid ? uid->value() : "") + '\n' + date + '\n' +
            std::to_string(a.index) + '\n' + std::string(a.component->find("TRIGGER")->line()) + '\n' +
            std::to_string(k);
    out.push_back(std::move(r));
  };
  auto record_of = [](const EventAlarms& ev) {
    try {
      return record_holding(ev.calendar, *ev.vevent);
    } catch (const std::exception&) {
      // An event whose record cannot be found is passed over, so that one failure does not lose
      // the other reminders.
      return EventDataPtr();
    }
  };

  // Absolute triggers ring once, whatever dates the event has.
  for (const auto& [vevent, ev] : data_->events) {
    for (const Alarm& a : ev.alarms) {
      if (a.trigger.anchor != AlarmTrigger::Anchor::Absolute) continue;
      const std::vector<UtcSeconds> moments = a.moments(0, 0);
      for (std::size_t k = 0; k < moments.size(); ++k) {
        // Both ends count, so two neighbouring questions must not share a bound, or a ring on it
        // comes twice.
        if (moments[k] < from || moments[k] > to || a.acknowledged_at(moments[k])) continue;
        const EventDataPtr record = record_of(ev);
        if (!record) continue;
        ical::DateTimeValue shown{};
        // Without a readable DTSTART the ring itself serves as the start and `shown` keeps its
        // initial value.
        UtcSeconds start = moments[k];
        if (const ical::Property* p = vevent->find("DTSTART"))
          if (const auto v = ical::parse_date_or_datetime(p->value())) {
            shown = *v;
            start = local_zone().to_utc(civil_seconds(*v));
          }
        make(ev, record, a, moments[k], start, shown, "", static_cast<int>(k));
      }
    }
  }

  if (data_->any_relative) {
    // Only the days whose occurrences can ring within [from, to]; a day
    // either side for the zones' offsets.
    const std::int64_t day = 86400;
    // An occurrence starting at s rings between s - lead and s + lag, so the starts that matter
    // lie from `from` - lag to `to` + lead. With a lead of 900, a ring at 9:00 can belong to a
    // 9:15 start.
    const Edate first = local_day(from - data_->lag - day);
    const Edate last = local_day(to + data_->lead + day);
    for (const DayOccurrences& d : data_->index->days(first, last)) {
      for (const Occurrence& o : d.occurrences) {
        // The first_day test keeps an occurrence that spreads over several days from ringing once
        // for each of them.
        if (!o.first_day || !o.record || !o.record->veventobj) continue;
        const auto found = data_->events.find(o.record->veventobj.get());
        if (found == data_->events.end()) continue;
        const UtcSeconds start = local_zone().to_utc(civil_seconds(o.start));
        const UtcSeconds end = local_zone().to_utc(civil_seconds(o.end));
        for (const Alarm& a : found->second.alarms) {
          if (a.trigger.anchor == AlarmTrigger::Anchor::Absolute) continue;
          const std::vector<UtcSeconds> moments = a.moments(start, end);
          for (std::size_t k = 0; k < moments.size(); ++k) {
            if (moments[k] < from || moments[k] > to || a.acknowledged_at(moments[k])) continue;
            make(found->second, o.record, a, moments[k], start, o.start, value_text(o.instance),
                 static_cast<int>(k));
          }
        }
      }
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const DueReminder& a, const DueReminder& b) {
    if (a.due != b.due) return a.due < b.due;
    if (a.summary != b.summary) return a.summary < b.summary;
    // The same order however the finder came to know the events.
    return a.key < b.key;
  });
  return out;
}

std::optional<UtcSeconds> ReminderFinder::next_after(UtcSeconds after, std::int64_t horizon) const {
  // A day at a time, so that a near reminder is found without reading the
  // whole horizon's occurrences.
  for (std::int64_t from = after + 1; from <= after + horizon; from += 86400) {
    // The windows include both ends and do not overlap: `after` 1000 with a horizon of 100000 asks
    // for 1001 to 87400, then 87401 to 101000. Starting one second on leaves out a ring due at
    // `after` itself.
    const std::vector<DueReminder> found = between(from, std::min(from + 86400 - 1, after + horizon));
    if (!found.empty()) return found.front().due;
  }
  return std::nullopt;
}

}  // namespace mobrin
