#pragma once
// The step of a save just before a changed calendar is written: an outside
// change to its file is merged into memory instead of being overwritten.
#include <string>

namespace mobrin {

// Compares calendar `name`'s file in `folder` with what was loaded or last
// written. Unchanged: true. Changed: merges the file's events with memory
// (conflicts asked through the save reporter), puts the result in the
// tables and returns true; Cancel, or a file that no longer reads, returns
// false. Deleted: asks whether to write it again. False means: do not
// write this calendar now; its edits stay in memory and it stays changed.
bool reconcile_with_disk(const std::string& folder, const std::string& name);

// Notes what a save wrote to calendar `name`'s file, the base of the next
// merge.
void remember_written(const std::string& path, const std::string& name, std::string bytes);

}  // namespace mobrin
