#pragma once
// The two versions of an event in a save conflict, field by field, as a
// person reads them: what the question shows side by side so that the
// choice is made knowing what each side holds. A pure function of the two
// components; texts are unescaped and kept to one short line each.
#include <string>
#include <vector>

#include "ical/component.h"

namespace mobrin {

struct VersionField {
  std::string name;    // "Summary", "Start", "Location", or the property's own name
  std::string mine;    // "(none)" where that version lacks it, "(deleted)" for a deleted event
  std::string theirs;
};

// Summary and start always, then every other field whose values differ
// (bookkeeping such as DTSTAMP, SEQUENCE and LAST-MODIFIED left out), in
// the order the fields first appear. `mine` or `theirs` is null for the
// side where the event was deleted; then only summary and start are given.
std::vector<VersionField> conflict_versions(const ical::Component* mine, const ical::Component* theirs);

}  // namespace mobrin
