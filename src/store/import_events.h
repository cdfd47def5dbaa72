#pragma once
// Events of another program's file (an invitation, an export) taken into
// one calendar. The merge is a pure function of the calendar and the files:
// it makes a new tree and leaves the calendar as it was, so a caller can
// put the whole result in place or nothing of it.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ical/component.h"
#include "store/edate.h"

namespace mobrin {

// One file read for import.
struct ImportSource {
  std::string path;
  ical::ComponentPtr tree;  // its VCALENDAR
  bool cancels = false;     // METHOD:CANCEL: its events are called off
};

// Reads and parses `path`. Throws a StoreError whose message names the
// file and the reason: unreadable, not iCalendar, no events, or a reply
// (METHOD:REPLY, COUNTER, REFRESH, DECLINECOUNTER) that carries no events
// to keep.
ImportSource read_import_source(const std::string& path);

// One line of the import's list: what an event of a file is.
struct ImportRow {
  std::string date;     // YYYY-MM-DD, "" when the event has no usable start
  std::string time;     // HH:MM, "all day", or ""
  std::string summary;  // unescaped, as one line
  bool cancels = false;
};
std::vector<ImportRow> import_rows(const std::vector<ImportSource>& sources);

struct ImportCounts {
  std::size_t added = 0;
  std::size_t updated = 0;    // replaced by a newer one, or marked cancelled
  std::size_t already = 0;    // the calendar's is as new or newer
  std::size_t not_found = 0;  // a cancellation of an event the calendar lacks
};

// "12 added, 1 updated, 3 already there", with ", 1 cancellation for an
// event not in the calendar" when there were such.
std::string import_summary(const ImportCounts& counts);

struct ImportResult {
  ical::ComponentPtr tree;                   // the calendar after the import
  ImportCounts counts;
  std::vector<ical::ComponentPtr> left;      // events replaced
  std::vector<ical::ComponentPtr> came;      // events added or put in their place
  std::optional<Edate> first_date;           // earliest start of an added or updated event
};

// Merges `sources` into a copy of `calendar`. Events are matched by UID and
// RECURRENCE-ID: a new one is added; one already there is replaced only
// when the imported one is newer (higher SEQUENCE, else later DTSTAMP);
// a cancellation sets STATUS:CANCELLED on the calendar's event. Each TZID
// an added event uses that the calendar does not define gets the file's
// VTIMEZONE (else one made for an IANA name). A later file wins over an
// earlier one for the same event, under the same rule. An event without
// UID is given one. Throws nothing of its own.
ImportResult merge_import(const ical::Component& calendar, const std::vector<ImportSource>& sources);

}  // namespace mobrin
