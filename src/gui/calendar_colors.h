#pragma once
// The colour a calendar's events show in when the calendar_colors setting
// names none (with the Calendars window on): the calendar's own colour,
// else one of a fixed palette chosen by the calendar's place in the load
// order, so that no calendar shows white on white.
#include <cstddef>
#include <string>

namespace mobrin {

// The palette's colour for the calendar at `index` (repeating past its end).
std::string palette_color(std::size_t index);
// The calendar's own colour (see calendar_own_color), else its palette
// colour; a calendar not in the tables gets the palette colour of the place
// a new one would take.
std::string calendar_default_color(const std::string& key);

}  // namespace mobrin
