#pragma once
// The event-by-event merge of a calendar changed both in memory and on
// disk. A pure function of three trees: the text loaded (base), memory
// ("mine") and the file now ("theirs"). Events are matched by UID plus
// RECURRENCE-ID; an event changed or added on one side only takes that
// side; calendar properties and other components come from the file, but
// for those named in `set_here`, set by the user in memory; an
// event changed on both sides differently, or changed on one and deleted on
// the other, is a conflict that only the user's choice settles.
#include <map>
#include <string>
#include <vector>

#include "ical/component.h"
#include "store/conflict_versions.h"

namespace mobrin {

enum class MergeSide { Mine, Theirs };

struct MergeConflict {
  enum class Kind {
    BothChanged,          // changed here and in the file, differently
    BothAdded,            // added here and in the file, differently
    ChangedHereDeletedThere,
    DeletedHereChangedThere,
  };
  std::string key;      // the event's match key, for the choice
  Kind kind;
  std::string summary;  // the event's summary (mine's when it has one)
  std::string date;     // its DTSTART as mm/dd/yyyy, "" when it has none
  std::vector<VersionField> versions;  // the two versions, field by field
};

// Plain words for a conflict's kind, e.g. "changed here and in the file".
const char* conflict_kind_text(MergeConflict::Kind kind);

struct MergeResult {
  // A new calendar (theirs' properties and components, the merged events);
  // null when a conflict has no choice in `choices`.
  ical::ComponentPtr calendar;
  std::vector<MergeConflict> conflicts;  // every conflict, in file order
};

// Reads the three trees only; the result shares their unchanged events.
// `choices` maps a conflict's key to the side kept; keeping a side where
// the event is gone deletes it.
MergeResult merge_calendars(const ical::Component& base, const ical::Component& mine,
                            const ical::Component& theirs,
                            const std::map<std::string, MergeSide>& choices = {},
                            const std::vector<std::string>& set_here = {});

// Two events are the same when their properties (in any order) and their
// inner components are: a program that only reorders or refolds lines has
// not changed an event.
bool same_event(const ical::Component& a, const ical::Component& b);

}  // namespace mobrin
