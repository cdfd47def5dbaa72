#pragma once
// The merge of a calendar whose file another program changed in one
// stretch of whole events (a few edited, added or deleted, as a phone or a
// second computer does), worked out from that stretch alone. Outside it
// the file is still the text loaded, so there memory's version of every
// event is the merge's: only the stretch's events are read and merged, by
// the same rule as the merge of whole calendars, which gives the same
// calendar. Reading and filing a large calendar again would cost most of
// a save.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ical/component.h"
#include "store/merge.h"

namespace mobrin {

struct StretchMerge {
  // The calendar: memory's with the stretch's events merged in its place
  // (null, as in merge_calendars, when a conflict has no choice).
  MergeResult result;
  // Memory's events that the calendar no longer holds, and the events that
  // came in their place, in the calendar's order.
  std::vector<ical::ComponentPtr> left, came;
  // No uid of those events is held by any other event of memory's calendar
  // or of the result (compared as loaded, unescaped), so each of their
  // records can be filed alone.
  bool uids_unshared = false;
};

// nullopt when the change is not such a stretch, or a part of it cannot be
// read on its own: then the whole calendars are to be merged.
std::optional<StretchMerge> merge_changed_stretch(std::string_view base_text, std::string_view theirs_text,
                                                  const ical::Component& mine,
                                                  const std::map<std::string, MergeSide>& choices = {});

}  // namespace mobrin
