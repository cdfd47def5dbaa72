#pragma once
// Where a calendar text's own items (the properties and components directly
// inside VCALENDAR) start, read from the first bytes of its lines alone:
// much cheaper than a parse, for a merge that needs only to cut the text
// between items. The scan gives up wherever a parse could read the lines
// otherwise (a folded or unusual BEGIN or END line, an empty line, a lone
// CR, text before the calendar), so what it finds is what the parser reads.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace mobrin {

struct CalendarLayout {
  // Offsets of the items' first lines, in order; then the offset of the
  // calendar's END line, which closes the last item.
  std::vector<std::size_t> boundaries;
  // False when the scan stopped early (see scan_calendar_layout): the
  // last boundary is then the first one past `until`, not the END line.
  bool complete = true;
};

// Scans `text` (a whole calendar, from its BEGIN:VCALENDAR line) until the
// first boundary past offset `until`. nullopt when a line could be read
// otherwise by a parse, or the text ends first.
std::optional<CalendarLayout> scan_calendar_layout(std::string_view text, std::size_t until);

}  // namespace mobrin
