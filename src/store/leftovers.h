#pragma once
// Temporary files that a save leaves behind when the program is killed in
// the middle of it (".<name>.tmp<pid>" beside a calendar or a backup).
namespace mobrin {

// Removes, in the calendars folder and its Backups folder, every plain file
// named exactly as a save's temporary file of a calendar (".<x>.ics.tmp<pid>")
// or of a backup (".date<6 digits>-time<6 digits>--<x>.ics.tmp<pid>") whose
// pid is no running process: a running instance, which may be saving right
// now, keeps its own. Writes the trace line "removing leftover temporary
// file" and the path before each removal. Never fails: a folder that cannot
// be listed or a file that cannot be removed is only traced.
void remove_leftover_temp_files();

}  // namespace mobrin
