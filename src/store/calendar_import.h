#pragma once
// An import carried out on the store: the merge put in the tables and the
// calendar written at once, all of it or none.
#include <optional>
#include <string>
#include <vector>

#include "store/edate.h"
#include "store/import_events.h"

namespace mobrin {

struct ImportOutcome {
  bool written = false;  // the calendar file holds the import (or it changed nothing)
  ImportCounts counts;
  std::optional<Edate> first_date;  // earliest start among the events that came
};

// Merges `sources` into calendar `name` (which must be loaded), puts the
// result in the tables (the windows hear of it) and writes that calendar
// alone through the save. When the write fails (reported through the save
// reporter) the calendar goes back to what it was in memory, flag and all,
// so that no part of the import stays. An import that changes nothing
// writes nothing. Throws std::out_of_range for an unknown calendar.
ImportOutcome import_into_calendar(const std::string& name, const std::vector<ImportSource>& sources);

}  // namespace mobrin
