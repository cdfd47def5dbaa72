#pragma once
// The Calendars window's "Import..." and "Export..." buttons: Tk's open
// dialog picks .ics files for the Import dialog; the Export dialog takes
// one calendar or all, for a range of dates, to the file Tk's save dialog
// picks.
namespace mobrin {

// Adds both buttons to every Calendars window opened from now on (with the
// importexport setting; nothing without it).
void add_calendars_transfer_buttons();

}  // namespace mobrin
