#pragma once
// Making a new, empty calendar file in the calendars folder and taking it
// into the tables at once, as a calendar read at start-up.
#include <string>

#include "ical/component.h"

namespace mobrin {

// Why `name` cannot name a new calendar, in words for the user: empty,
// holding "/" (or "\"), a control character, starting with ".", too long
// for a file name, or the name of a calendar or file already there. Empty
// when it can.
std::string new_calendar_name_problem(const std::string& name);

// VERSION and PRODID, which every calendar file must hold, added to a
// calendar that lacks them (one read from an empty file).
void add_calendar_header(ical::Component& calendar);

// The text of a new calendar: VERSION, PRODID, X-WR-CALNAME `name` and the
// colour `color` ("#rrggbb").
std::string new_calendar_text(const std::string& name, const std::string& color);

// Writes `name`.ics into the calendars folder (through a temporary file
// renamed into place, never over an existing file) and loads it into the
// tables (unchanged). Returns its key, the file name. Throws a StoreError
// (ValueError for a refused name, with the reason) and then changes nothing.
std::string create_calendar(const std::string& name, const std::string& color);

}  // namespace mobrin
