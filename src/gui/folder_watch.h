#pragma once
// Keeps the open windows in step with the calendars folder while the
// program runs (calendars changed, added or removed by other programs).
namespace mobrin {

// Looks at the folder every `interval_ms` from now on, through Tk's timer.
void start_folder_watch(int interval_ms = 1000);

// One look now: reloads what changed on disk, writes "Reloaded <key>" for
// each, and has every window refill its month when anything changed.
// Skipped while a save or a modal dialog is under way (tried next time).
void check_calendars_folder();

}  // namespace mobrin
