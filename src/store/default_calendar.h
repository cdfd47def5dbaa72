#pragma once
// The first-run calendar: written when the calendars folder holds no
// calendar file, with a welcome event and, when the reference text
// docetc/unicode-cheat-sheet.txt reads as UTF-8, a second event holding it.
#include <string>
#include <vector>

namespace mobrin {

// The three templates, line by line; "%(name)s" marks a placeholder.
extern const std::vector<std::string> initfile_calendartext;
extern const std::vector<std::string> initfile_eventtext;
extern const std::vector<std::string> initunicode_eventtext;

// The name of the first-run calendar file: "Mobrin-default-calendar.ics".
std::string default_calendar_name();

// Writes the default calendar when list_calendar_files finds nothing.
// Failures (such as a missing calendars folder) are thrown to the caller;
// a missing or unreadable reference text only leaves out its event.
void init_default_ics_file();

}  // namespace mobrin
