#pragma once
// A time zone defined by a VTIMEZONE's text, its rules read by libical.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "store/zones.h"

namespace mobrin {

// The zone of one VTIMEZONE component's text, already checked by
// check_vtimezone; nullptr when libical cannot use it. `repeats_from_day`
// is that check's: the day from which the zone's changes repeat every 400
// years, if known.
std::unique_ptr<Zone> vtimezone_zone(std::string text, ZoneReading reading,
                                     std::optional<std::int64_t> repeats_from_day = std::nullopt);

}  // namespace mobrin
