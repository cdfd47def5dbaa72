#pragma once
// The editable fields of one event, apart from any window: the event form,
// quick entry, the command line's --add, drag and drop and import all fill
// an EventFields, and apply_fields turns a change of it into properties,
// rewriting only those whose field changed.
#include <optional>
#include <string>
#include <vector>

#include "ical/component.h"
#include "store/civil_time.h"
#include "store/edate.h"

namespace mobrin {

// A date and wall-clock time of day, in the zone of the fields holding it.
struct WallTime {
  Edate date;
  int hour = 0, minute = 0, second = 0;
  bool operator==(const WallTime&) const = default;
};

// A wall time as seconds of the civil count (civil_time.h), and back.
CivilSeconds civil_of(const WallTime& w);
WallTime wall_of(CivilSeconds s);

struct EventFields {
  std::string summary;  // user-visible texts, never file-escaped
  std::string description;
  std::string category;  // the first of CATEGORIES
  std::string location;
  bool all_day = true;
  // All day: only the dates count, and `end` is the LAST day shown (the
  // file's DTEND;VALUE=DATE is the day after it). Timed: the end instant.
  WallTime start, end;
  // Timed only: an IANA name (or, read from a file, whatever TZID it
  // names), "UTC", or empty for a floating time.
  std::string zone;
  // Kept as read and not edited here yet: the RRULE value as written, and
  // the event's VALARMs (the components of its tree, never changed in
  // place). A change of either is written (an alarm no longer listed goes,
  // one from elsewhere comes as a copy), but nothing builds one yet.
  std::optional<std::string> rrule;
  std::vector<ical::ComponentPtr> reminders;
};

// The fields of a VEVENT: DTSTART (its TZID, or "UTC" for a Z time), the
// end from DTEND or from DURATION (start + duration), or one day (all day)
// or no length (timed) without either; the texts read as a load reads
// them. An end in another zone than the start is moved into the start's
// when both zones are known by name. Throws std::invalid_argument for an
// event without a usable DTSTART, which no day shows and so no form edits.
EventFields read_fields(const ical::Component& vevent);

// Why `f` could not be written, naming the field ("End is before Start",
// "Start is no real date", ...); nullopt when it can be.
std::optional<std::string> fields_error(const EventFields& f);

// Rewrites the properties of `vevent` whose field differs between `before`
// (what the form was filled with, normally read_fields of it) and `after`;
// every other property, parameter and component keeps its bytes, and a
// rewritten property keeps its place (with only the parameters the fields
// give it: VALUE=DATE or TZID). A change of start, end or repeat
// rule adds one to SEQUENCE; any change sets DTSTAMP and LAST-MODIFIED to
// now in UTC. An event written with DURATION keeps a DURATION. A TZID
// written needs its VTIMEZONE in the calendar: see ensure_vtimezone.
// Throws std::invalid_argument, changing nothing, when fields_error(after)
// names a fault.
void apply_fields(ical::Component& vevent, const EventFields& before, const EventFields& after);

// A new VEVENT in no calendar: UID, SUMMARY, DTSTART, DTEND, DTSTAMP,
// CREATED, LAST-MODIFIED, DESCRIPTION, CATEGORIES, then LOCATION and RRULE
// when set, and copies of the reminders. The stamps are one reading of now
// in UTC. Throws std::invalid_argument when fields_error(f) names a fault.
ical::ComponentPtr new_event(const EventFields& f, const std::string& uid);

}  // namespace mobrin
