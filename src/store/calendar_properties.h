#pragma once
// A calendar's own properties as the Calendars window shows and edits them:
// its shown name (X-WR-CALNAME), its colour (RFC 7986 COLOR and the
// X-APPLE-CALENDAR-COLOR that phones and CalDAV servers read) and its
// number of events. An edit changes the calendar tree in place, marks the
// calendar changed, and is saved like any event edit.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ical/component.h"

namespace mobrin {

// X-WR-CALNAME when it holds text, else the file name without ".ics".
std::string calendar_shown_name(const std::string& key);
// The calendar's own colour as Tk reads it: X-APPLE-CALENDAR-COLOR
// ("#RRGGBBAA" cut to "#RRGGBB") when COLOR is the CSS3 name nearest to
// it, else COLOR (a name, or "#rrggbb" as some programs write it; Tk 8.6
// reads the CSS3 names as CSS means them), else X-APPLE-CALENDAR-COLOR;
// nullopt when it has neither (or only empty ones).
std::optional<std::string> calendar_own_color(const ical::Component& calendar);
std::optional<std::string> calendar_own_color(const std::string& key);
// The VEVENTs of the calendar (each changed date of a series counted).
std::size_t calendar_event_count(const std::string& key);

// Whether `color` is "#rrggbb" (six hexadecimal digits, either case).
bool is_hex_color(const std::string& color);
// Writes into `calendar`, each in place of one already there, COLOR as the
// CSS3 name nearest to "#rrggbb" and X-APPLE-CALENDAR-COLOR as that colour
// exactly.
void put_calendar_color(ical::Component& calendar, const std::string& color);
// Writes X-WR-CALNAME into `calendar`.
void put_calendar_name(ical::Component& calendar, const std::string& name);

// The calendar properties set on calendar `key` through the two functions
// below since it was last read or written: a save's merge with another
// program's change keeps them as set here.
std::vector<std::string> calendar_properties_set_here(const std::string& key);
void forget_calendar_properties_set_here(const std::string& key);

// The same on calendar `key` of the tables, which then counts as changed.
// Throw std::invalid_argument for a colour that is not "#rrggbb" or an
// empty name (nothing changed), and std::out_of_range for an unknown key.
void set_calendar_color(const std::string& key, const std::string& color);
void set_calendar_name(const std::string& key, const std::string& name);

}  // namespace mobrin
