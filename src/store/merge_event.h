#pragma once
// What a merge keeps of one event, given the version each side holds: the
// rule shared by the merge of whole calendars and that of a changed stretch.
#include <map>
#include <string>
#include <vector>

#include "ical/component.h"
#include "store/merge.h"

namespace mobrin {

// UID and RECURRENCE-ID, by which the three sides' events are matched; an
// event without a UID is matched by its whole text.
std::string match_key(const ical::Component& event);

// Records each conflict met and gives the side the user chose for it.
class ConflictChooser {
 public:
  ConflictChooser(const std::map<std::string, MergeSide>& choices, std::vector<MergeConflict>& conflicts)
      : choices_(choices), conflicts_(conflicts) {}

  // The event kept for a conflict: the chosen side's (null where that side
  // has none), or theirs while no choice is made.
  ical::ComponentPtr settle(const std::string& key, MergeConflict::Kind kind, const ical::ComponentPtr& mine,
                            const ical::ComponentPtr& theirs);
  // A conflict met had no choice.
  bool unsettled() const { return unsettled_; }

 private:
  const std::map<std::string, MergeSide>& choices_;
  std::vector<MergeConflict>& conflicts_;
  bool unsettled_ = false;
};

// The event kept for `key` (null: none) from base's, mine's and theirs'
// versions, each null where that side lacks it. An event changed or added
// on one side only takes that side; one changed on both, or changed on one
// and deleted on the other, goes to `chooser`. An event no side changed
// keeps mine's own object, so its record stays.
ical::ComponentPtr merged_event(const std::string& key, const ical::ComponentPtr* base,
                                const ical::ComponentPtr* mine, const ical::ComponentPtr* theirs,
                                ConflictChooser& chooser);

}  // namespace mobrin
