/*
 * Trims both texts, parses From before To and stops at the first problem, so one field is named
 * even when both are bad.
 */
#include "store/export_range_entry.h"

#include "store/date_entry.h"

namespace mobrin {
namespace {

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // For " 5/1 " first is 1 and the last index 3, giving length 3.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

ExportRangeEntry read_export_range(std::string_view from, std::string_view to) {
  ExportRange range;
  struct Field {
    const char* name;
    std::string_view text;
    // A reference, so setting it through the const Field fills `range` itself.
    std::optional<Edate>& bound;
  };
  for (const Field& f : {Field{"From", trimmed(from), range.first}, Field{"To", trimmed(to), range.last}}) {
    if (f.text.empty()) continue;  // no bound
    const Parsed<Edate> date = parse_date_entry(f.text);
    if (!date) return {std::nullopt, f.name, date.reason};
    f.bound = date.value;
  }
  // Equal days pass as a one-day range.
  if (range.first && range.last && *range.last < *range.first)
    return {std::nullopt, "To", "the range ends before it starts"};
  return {range, "", ""};
}

}  // namespace mobrin
