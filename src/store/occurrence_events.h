#pragma once
// The events as the occurrence view reads them: each VEVENT's start, length,
// repeats and overrides, with its times in the zones they are written in.
// Only the view uses these; nothing here changes a record or a calendar.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ical/component.h"
#include "store/civil_time.h"
#include "store/event_data.h"
#include "store/recurrence.h"
#include "store/vevent_props.h"
#include "store/view_settings.h"
#include "store/zones.h"

namespace mobrin::occ {

// A DATE or DATE-TIME as written, with the zone it is written in: nullptr
// for DATE, floating times, unknown TZIDs and whenever localzones is off.
struct TimeValue {
  CivilSeconds wall = 0;
  bool is_date = false;
  const Zone* zone = nullptr;
};

// The month window's order: calendar name, ordering date, then the table.
struct Order {
  const std::string* calendar = nullptr;
  Edate orderby;
  std::int64_t date = 0;  // the EventsTable date
  std::size_t position = 0;  // within that date's mapping
};

inline bool before(const Order& a, const Order& b) {
  if (int c = a.calendar->compare(*b.calendar)) return c < 0;
  if (a.orderby != b.orderby) return a.orderby < b.orderby;
  if (a.date != b.date) return a.date < b.date;
  return a.position < b.position;
}

// Wall time `v` read in `target`'s zone (as written when either is unknown).
CivilSeconds in_zone(const TimeValue& v, const Zone* target);

struct Extra {  // an RDATE: its start and, for a PERIOD, its own length
  CivilSeconds wall;
  std::optional<CivilSeconds> duration;
};

struct Event {
  EventDataPtr record;
  Order order;
  TimeValue start;
  CivilSeconds duration = 0;  // wall-clock length; 0 when there is no end
  bool cancelled = false;
  long sequence = 0;
  std::optional<TimeValue> recurrence_id;
  std::string_view recurrence_text;  // the RECURRENCE-ID value as written
  bool this_and_future = false;      // its RECURRENCE-ID has RANGE=THISANDFUTURE
  // Only for a series that is expanded:
  bool series = false;
  std::vector<RecurrenceRule> rules;
  std::vector<Extra> rdates;
  std::vector<TimeValue> exdates;        // in the start's zone
  std::vector<TimeValue> replaced;       // overridden dates, in the start's zone
  CivilSeconds longest = 0;              // the longest of its dates
  // An override with RANGE=THISANDFUTURE stands for the date it names and
  // every later one (RFC 5545 3.8.4.4): those move by as much as it moved,
  // take its length when it changed the length, and show its record.
  struct Range {
    TimeValue from;  // its RECURRENCE-ID, in the start's zone
    CivilSeconds shift = 0;
    std::optional<CivilSeconds> duration;
    bool cancelled = false;
    EventDataPtr record;
    Order order;
  };
  std::vector<Range> ranges;  // by `from`
  CivilSeconds moved_later = 0, moved_earlier = 0;  // the largest shifts
  // The rules' starts over [from, to], kept between queries: stepping a
  // rule is the costly part of a query, and page turns ask for
  // neighbouring ranges.
  struct Starts {
    bool filled = false;
    CivilSeconds from = 0, to = 0;
    std::vector<CivilSeconds> walls;
  };
  mutable Starts starts;
};

// Reads the times of events from their components.
class EventReader {
 public:
  // Zones found are kept by `zones`, which must outlive the events read.
  EventReader(const ViewSettings& s, ZoneResolver& zones) : settings_(s), zones_(zones) {}

  Event read(const EventDataPtr& record, const Order& order);
  Event read(const EventDataPtr& record, const Order& order, const VeventProps& p);

  // Looks up the zones of an event's start and end (either may be null) in
  // calendar `calendar` as read() would, for an event read later: an
  // unknown TZID is then reported where reading every event in order
  // reports it.
  void resolve_zones(const std::string& calendar, const ical::Property* dtstart, const ical::Property* dtend);

 private:
  void enter(const std::string& calendar);
  std::optional<TimeValue> value(const ical::Property& p, std::string_view raw);
  // The calendar's few TZIDs come back with almost every event.
  const Zone* zone(const std::string& tzid);
  CivilSeconds length(const VeventProps& p, const TimeValue& start);
  void read_repeats(const VeventProps& props, Event& e);

  const ViewSettings& settings_;
  ZoneResolver& zones_;
  const ical::ComponentPtr* tree_ = nullptr;
  std::string calendar_;  // the key tree_ was found under
  std::vector<std::pair<std::string, const Zone*>> recent_;  // the zones found in it
  std::vector<std::string_view> resolved_params_;  // parameter texts whose zone is looked up
  std::unordered_map<std::string_view, RecurrenceRule> rules_;  // by the text they were read from
};

// What one look over an event's properties says, before it is read: whether
// the load filed it (a usable DTSTART), its UID as written (to find other
// versions of it), and whether the view may read it only when a question
// reaches its table date: it neither repeats (when repeats are expanded)
// nor overrides a date of a series, and ends by the day after its start as
// written, in the start's own zone and value type.
struct QuickLook {
  const ical::Property* dtstart = nullptr;  // the first of each
  const ical::Property* dtend = nullptr;
  bool usable_start = false;
  bool read_when_asked = false;
  bool has_uid = false;
  std::string_view uid;
};
QuickLook quick_look(const ical::Component& vevent, bool expandrepeats);

}  // namespace mobrin::occ
