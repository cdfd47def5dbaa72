#pragma once
// Saving changed calendars in two phases: backup_ics_files copies each
// changed calendar file into <calendars>/Backups (pruning its oldest
// copies), then, only when that returned true, generate_ics_files rewrites
// each changed calendar whole. Failures become popups (SaveReporter).
#include <ctime>
#include <string>
#include <vector>

namespace mobrin {

// True when every changed calendar was copied; false: cancel the save.
bool backup_ics_files();
// Writes each changed calendar; a failed one keeps its flag and is reported.
void generate_ics_files();

// "date%y%m%d-time%H%M%S--<calendar>" for the local time `t`.
std::string backup_name(const std::string& calendar, const std::tm& t);
// True for names of that form (six digits each) for exactly `calendar`.
bool is_backup_of(const std::string& name, const std::string& calendar);
// Indexes, into a newest-first list of `count` backups, of those to remove
// before a new copy when `maxbackups` copies are kept (from maxbackups - 1
// to the end; a negative start counts from the end).
std::vector<std::size_t> backups_to_prune(std::size_t count, long long maxbackups);

}  // namespace mobrin
