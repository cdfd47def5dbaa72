#pragma once
// VTIMEZONE definitions for the zones Mobrin writes by TZID, made from the
// zone data libical reads (on Debian the system's /usr/share/zoneinfo,
// found by libical itself; nothing to set up).
#include <string>

#include "ical/component.h"

namespace mobrin {

// The VTIMEZONE of IANA zone `iana_name` ("Europe/Berlin") with that name
// as its TZID; nullptr for a name libical's data does not hold, for "UTC"
// (written as a Z time, which needs none) and for anything that is not a
// plain zone name.
ical::ComponentPtr vtimezone_for(const std::string& iana_name);

// Adds vtimezone_for(tzid) to `vcalendar`, after its other VTIMEZONEs or
// else before its first component, unless it already defines `tzid`.
// Nothing for an empty or unknown name or "UTC".
void ensure_vtimezone(ical::Component& vcalendar, const std::string& tzid);

}  // namespace mobrin
