#include "store/calendar_layout.h"

#include <cstring>

#include "base/ascii.h"

namespace mobrin {
namespace {

enum class LineKind { Begin, End, Other, Unsure };

// BEGIN:... and END:... as the parser reads them; a line that might be one
// of them but is written in a form the parser could read otherwise
// (parameters, a name folded onto the next line) is Unsure.
LineKind kind_of(std::string_view line) {
  auto starts = [line](std::string_view word) {
    return line.size() >= word.size() && iequals(line.substr(0, word.size()), word);
  };
  const char first = static_cast<char>(line[0] & ~0x20);
  if (first != 'B' && first != 'E') return LineKind::Other;
  const std::string_view word = first == 'B' ? "BEGIN" : "END";
  if (!starts(word)) {
    // A prefix of the keyword may be its folded start.
    return line.size() < word.size() && iequals(line, word.substr(0, line.size())) ? LineKind::Unsure
                                                                                    : LineKind::Other;
  }
  if (line.size() == word.size()) return LineKind::Unsure;
  const char next = line[word.size()];
  if (next == ':') return first == 'B' ? LineKind::Begin : LineKind::End;
  // BEGINNING:... is a property; BEGIN;X=y:... a parse reads as BEGIN.
  return (next == ';' || next == ' ' || next == '\t') ? LineKind::Unsure : LineKind::Other;
}

}  // namespace

std::optional<CalendarLayout> scan_calendar_layout(std::string_view text, std::size_t until) {
  CalendarLayout layout;
  int depth = 0;
  bool continues_begin_or_end = false;  // the line before was BEGIN or END
  std::size_t at = 0;
  while (at < text.size()) {
    const char* start = text.data() + at;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', text.size() - at));
    std::size_t size = nl ? static_cast<std::size_t>(nl - start) : text.size() - at;
    const std::size_t next = at + size + (nl ? 1 : 0);
    if (size > 0 && start[size - 1] == '\r') --size;
    const std::string_view line(start, size);
    // A lone CR ends a line for the parser; an empty line is skipped by it.
    if (line.empty() || std::memchr(line.data(), '\r', line.size())) return std::nullopt;
    if (line[0] == ' ' || line[0] == '\t') {
      if (depth == 0 || continues_begin_or_end) return std::nullopt;  // a folded delimiter
      at = next;
      continue;
    }
    const LineKind kind = kind_of(line);
    if (kind == LineKind::Unsure) return std::nullopt;
    continues_begin_or_end = kind != LineKind::Other;
    if (depth == 0) {  // only the calendar's BEGIN line opens the text
      if (kind != LineKind::Begin || !iequals(line, "BEGIN:VCALENDAR") || !layout.boundaries.empty())
        return std::nullopt;
      depth = 1;
      at = next;
      continue;
    }
    if (depth == 1) {
      if (!layout.boundaries.empty() && layout.boundaries.back() > until) {
        layout.complete = false;
        return layout;
      }
      layout.boundaries.push_back(at);
      if (kind == LineKind::End)  // the calendar's END line
        return iequals(line, "END:VCALENDAR") ? std::optional(layout) : std::nullopt;
    }
    if (kind == LineKind::Begin) ++depth;
    else if (kind == LineKind::End) --depth;
    at = next;
  }
  return std::nullopt;
}

}  // namespace mobrin
