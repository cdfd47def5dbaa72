#pragma once
// What occurs on each day: the one answer the month window, the day list,
// Find's jump and the command-line agenda all ask for. A view computed
// from the unchanged tables: nothing here edits a record or a calendar.
//
// With every view setting off a day lists exactly the records EventsTable
// files under it, in the month window's order (calendar name, then
// ordering date, ties in table order). The settings add repeats (RRULE,
// RDATE, EXDATE, RECURRENCE-ID overrides), days an event spans, the
// conversion to the local zone, and, with showtimes, an order by time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ical/datetime.h"
#include "store/edate.h"
#include "store/event_data.h"
#include "store/view_settings.h"

namespace mobrin {

namespace occ {
struct Event;
}

struct Occurrence {
  // The record to open or edit: for a date of a repeating event, its series.
  EventDataPtr record;
  // Local start and end (as written when localzones is off); the end is
  // exclusive, and equals the start for an event without a proper end. A
  // DATE event has has_time false in both.
  ical::DateTimeValue start, end;
  bool first_day = true;   // the listed day is the start's day
  bool repeating = false;  // one date of a series that repeats
  // This date's start in the form of the series' DTSTART (its zone's wall
  // time, same value type): what an EXDATE for it holds.
  ical::DateTimeValue instance;
};

struct DayOccurrences {
  Edate date;
  std::vector<Occurrence> occurrences;
};

// The events' times read once from the tables for one choice of settings,
// and the repeats' dates already stepped through, so that a window keeping
// one pays for a rule's dates once. After the store changes it either
// takes the change in (take_in) or is made again.
class OccurrenceIndex {
 public:
  explicit OccurrenceIndex(const ViewSettings& settings);
  ~OccurrenceIndex();
  OccurrenceIndex(const OccurrenceIndex&) = delete;
  OccurrenceIndex& operator=(const OccurrenceIndex&) = delete;

  // One entry per day from `first` to `last`, both included, in date order,
  // each with its occurrences in display order. Empty when last < first.
  std::vector<DayOccurrences> days(const Edate& first, const Edate& last) const;

  // The day where `record` first shows as itself: the local day of its
  // start or, for a series whose start is excluded or overridden, of its
  // first date that shows it within ten years. nullopt with every setting
  // but showtimes off (its table date is that day) and when no day shows it.
  std::optional<Edate> first_day_of(const EventData& record) const;

  // The day `record` shows as itself next: for a series its first date on
  // or after `from`, else (a series that ended) its last date before it;
  // for any other event its first_day_of. nullopt as for first_day_of.
  std::optional<Edate> next_day_of(const EventData& record, const Edate& from) const;

  // Takes in one event's edit of calendar `calendar`, just made in the
  // store: `left` is the component that left it and `came` the one that
  // joined it (either null). True when the index now answers as one made
  // anew would, which it can when both are plain events it reads from the
  // table when asked (a form's new event, a move, a delete and its undo);
  // false when it must be made again.
  bool take_in(const std::string& calendar, const ical::Component* left, const ical::Component* came);

 private:
  struct Data;
  // The event read for `record`: the index's own, or one read into `asked`
  // for a record read when asked; null when no day shows it.
  const occ::Event* event_of(const EventData& record, std::optional<occ::Event>& asked) const;
  // The first (or with `latest` the last) day of [first, last] where
  // `record`, read as `e`, shows as itself.
  std::optional<std::int64_t> own_day_in(const occ::Event& e, const EventData& record, std::int64_t first,
                                         std::int64_t last, bool latest) const;
  ViewSettings settings_;
  std::unique_ptr<Data> data_;
};

// The same for one question, without keeping an index.
std::vector<DayOccurrences> occurrences_in(const Edate& first, const Edate& last,
                                           const ViewSettings& settings);

// True when a cell shows this occurrence with its time: a timed event on
// its first day. "HH:MM" of the local start for such a one.
bool shows_start_time(const Occurrence& o);
std::string start_time_text(const Occurrence& o);

}  // namespace mobrin
