#pragma once
// Turning one VEVENT into the record the tables file: its uid (one of its
// own for an event without a UID), table date, texts and ordering date.
// Nothing is filed here.
#include <functional>
#include <string>
#include <string_view>

#include "ical/component.h"
#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

// How the uid of an event without a UID begins: no UID can hold a line break.
inline constexpr std::string_view NO_UID_PREFIX = "\n(no UID) ";

// Makes the records of one calendar's events in file order (events without
// a UID are keyed by their place among such events).
class EventRecordMaker {
 public:
  // `path` is named in messages, `key` is the calendar's name in the tables;
  // both must outlive the maker.
  EventRecordMaker(const std::string& path, const std::string& key) : path_(path), key_(key) {}

  // The record of one event and its table date; null for an event no day
  // can show (named on the console and kept as a view notice).
  EventDataPtr make_record(const ical::ComponentPtr& vevent, Edate& date);

  // Gives the record to fill again for a component, if any, instead of a
  // new one (a calendar installed again keeps its records).
  std::function<EventDataPtr(const ical::Component*)> reuse = [](const ical::Component*) {
    return EventDataPtr();
  };

 private:
  const std::string& path_;
  const std::string& key_;
  int without_uid_ = 0;
};

// The record a load makes of one VEVENT of calendar `key`, and its table
// date, without filing it: for events that a later one with the same uid
// and date hides from EventsTable. Throws a StoreError for an event the
// load does not show (no usable DTSTART).
EventDataPtr make_event_record(const std::string& key, const ical::ComponentPtr& vevent, Edate& date);

}  // namespace mobrin
