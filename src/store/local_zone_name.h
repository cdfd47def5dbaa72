#pragma once
// The computer's zone by name, for writing a new event's TZID.
#include <string>

namespace mobrin {

// The IANA name of the computer's zone: the TZ environment variable (its
// leading ':' and a ".../zoneinfo/" path prefix taken off), else the
// system's zone as ICU detects it; "UTC" for the names of UTC. Empty when
// no name is found.
std::string local_zone_name();

}  // namespace mobrin
