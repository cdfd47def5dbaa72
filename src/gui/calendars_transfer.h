#pragma once
// The Calendars window's "Import..." and "Export..." buttons: Tk's open
// dialog picks .ics files for the Import dialog; Tk's save dialog takes
// every calendar to one file.
namespace mobrin {

// Adds both buttons to every Calendars window opened from now on (with the
// importexport setting; nothing without it).
void add_calendars_transfer_buttons();

}  // namespace mobrin
