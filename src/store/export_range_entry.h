#pragma once
// The From and To fields of the export dialog read into an ExportRange:
// each takes what a date entry takes (m/d/yyyy or yyyy-mm-dd), blank is no
// bound, and a problem names its field.
#include <optional>
#include <string>
#include <string_view>

#include "store/export_events.h"

namespace mobrin {

struct ExportRangeEntry {
  std::optional<ExportRange> range;  // set when both fields are good
  std::string field;                 // else "From" or "To"
  std::string problem;               // and why, as a sentence for the user
};

ExportRangeEntry read_export_range(std::string_view from, std::string_view to);

}  // namespace mobrin
