#pragma once
// A time zone defined by a VTIMEZONE's text, its rules read by libical.
#include <memory>
#include <string>

#include "store/zones.h"

namespace mobrin {

// The zone of one VTIMEZONE component's text; nullptr when libical cannot
// use it.
std::unique_ptr<Zone> vtimezone_zone(std::string text, ZoneReading reading);

}  // namespace mobrin
