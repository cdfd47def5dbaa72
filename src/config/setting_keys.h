#pragma once
// The names of the settings in mobrin_configs.yaml, each written once so
// that a misspelt name is a compile error rather than a setting silently
// read as missing. The texts are the file's format: never change one.
#include <string_view>

namespace mobrin::setting {

// Calendars and saving.
inline constexpr std::string_view icspath = "icspath";
inline constexpr std::string_view maxbackups = "maxbackups";
inline constexpr std::string_view retainLiteralBackslashes = "retainLiteralBackslashes";

// Behaviour of the windows.
inline constexpr std::string_view minimumTkForEmojis = "minimumTkForEmojis";
inline constexpr std::string_view buttonNarrowingFactor = "buttonNarrowingFactor";
inline constexpr std::string_view clickmode = "clickmode";

// How events are placed on days (each false when missing).
inline constexpr std::string_view expandrepeats = "expandrepeats";
inline constexpr std::string_view spandays = "spandays";
inline constexpr std::string_view localzones = "localzones";
inline constexpr std::string_view showtimes = "showtimes";

// Control-z and Control-Shift-z undo and redo this run's changes (false
// when missing).
inline constexpr std::string_view undo = "undo";

// The month windows and dialogs answer the keyboard: arrows, Home, Return,
// Tab through a day's events, Delete, F1 (false when missing: only the
// paging keys).
inline constexpr std::string_view keyboard = "keyboard";

// Help opens the user guide installed beside the program instead of the
// web address (false when missing).
inline constexpr std::string_view localhelp = "localhelp";

// The event form: start, end, zone and location besides the texts, and
// moving events by dragging (false when missing).
inline constexpr std::string_view fullform = "fullform";

// The first day of the week: sunday (when missing), monday, saturday or
// locale; and month, day names and typed dates in the locale's language
// (false when missing).
inline constexpr std::string_view weekstart = "weekstart";
inline constexpr std::string_view localnames = "localnames";

// `mobrin FILE.ics` imports events (the Import dialog), `mobrin --export`
// writes them out, and cancelled events show struck through (false when
// missing).
inline constexpr std::string_view importexport = "importexport";
// A Calendars window (button and Control-l) to make, colour, hide and
// rename calendars; hidden ones are remembered beside the settings (false
// when missing: every calendar shown, no window).
inline constexpr std::string_view calendarswindow = "calendarswindow";
// Reminders: the alarms of events go off on the desktop, and the full form
// has a Reminder row (false when missing); `defaultreminder` (for example
// 15m) fills it for a new timed event (none when missing).
inline constexpr std::string_view reminders = "reminders";
inline constexpr std::string_view defaultreminder = "defaultreminder";

// The month window.
inline constexpr std::string_view rootbg = "rootbg";
inline constexpr std::string_view initwinsize = "initwinsize";
inline constexpr std::string_view minwinsize = "minwinsize";
inline constexpr std::string_view initwinposition = "initwinposition";
inline constexpr std::string_view controlsfont = "controlsfont";
inline constexpr std::string_view monthnamefont = "monthnamefont";
inline constexpr std::string_view daynamefont = "daynamefont";
inline constexpr std::string_view daysbg = "daysbg";
inline constexpr std::string_view daysfg = "daysfg";
inline constexpr std::string_view daysfont = "daysfont";
inline constexpr std::string_view currentdaycolor = "currentdaycolor";
inline constexpr std::string_view GRAY = "GRAY";
// Today's cell framed in todaycolor with its day number in bold, apart from
// the shaded day (false when missing).
inline constexpr std::string_view marktoday = "marktoday";
inline constexpr std::string_view todaycolor = "todaycolor";

// Event colours.
inline constexpr std::string_view category_colors = "category_colors";
inline constexpr std::string_view category_ignorecase = "category_ignorecase";
inline constexpr std::string_view calendar_colors = "calendar_colors";

// Event dialogs, the event actions popup and the Find dialogs.
inline constexpr std::string_view eventdialogbg = "eventdialogbg";
inline constexpr std::string_view eventdialoginpbg = "eventdialoginpbg";
inline constexpr std::string_view eventdialogfg = "eventdialogfg";
inline constexpr std::string_view eventdialogfont = "eventdialogfont";
inline constexpr std::string_view eventdialogtextheight = "eventdialogtextheight";
inline constexpr std::string_view eventdialogtextwidth = "eventdialogtextwidth";

}  // namespace mobrin::setting
