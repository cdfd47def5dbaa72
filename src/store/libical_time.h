#pragma once
// A civil time as libical's time value, for the rule stepping and the
// VTIMEZONE reading that hand times to libical.
#include <libical/ical.h>

#include "store/civil_time.h"

namespace mobrin {

// `s` as a DATE (is_date) or a DATE-TIME in `zone` (null: floating).
icaltimetype libical_time(CivilSeconds s, bool is_date, icaltimezone* zone = nullptr);

// The civil time of libical's time value, its zone left aside (a DATE
// counts as its midnight).
CivilSeconds civil_seconds_of(const icaltimetype& t);

}  // namespace mobrin
