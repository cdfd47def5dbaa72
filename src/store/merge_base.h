#pragma once
// The two texts a merged save reads: the file now ("theirs"), parsed in
// full as it becomes the calendar, and the text loaded ("base"), of which
// the merge needs only the events. Another program's change leaves most of
// a large file as it was, so the base is parsed only between the parts it
// shares byte for byte with the file: events there are the file's own.
#include <string_view>

#include "ical/component.h"

namespace mobrin {

struct MergeInputs {
  ical::ComponentPtr base;    // base's events in file order (the calendar's own lines left out)
  ical::ComponentPtr theirs;  // the file as parse_calendar reads it
  bool partial = false;       // base was read only where it differs
};

// Throws ical::ParseError when `theirs_text` (or, read in full, `base_text`)
// does not parse. Each of base's events is the same tree as a full parse of
// `base_text` gives, in the same order.
MergeInputs parse_for_merge(std::string_view base_text, std::string_view theirs_text);

}  // namespace mobrin
