#pragma once
// Parsing one calendar file's text into one VCALENDAR tree.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ical/component.h"

namespace ical {

// What makes a file unusable: the 1-based line (0 when none applies) and a
// plain reason. what() reads "line N: reason".
class ParseError : public std::runtime_error {
 public:
  ParseError(int line, std::string reason, std::size_t invalid_utf8_at = std::string::npos);
  int line() const { return line_; }
  const std::string& reason() const { return reason_; }
  // For "invalid UTF-8": the offset of the first bad byte in the text
  // given (a leading BOM counted); npos for every other reason.
  std::size_t invalid_utf8_at() const { return invalid_utf8_at_; }

 private:
  int line_;
  std::string reason_;
  std::size_t invalid_utf8_at_;
};

// An empty text (0 bytes) is an empty VCALENDAR with no property.
// Strict UTF-8 (a leading BOM skipped), CR LF / LF / CR line ends, folded
// lines joined, empty lines dropped. Exactly one VCALENDAR, and nothing
// outside it; BEGIN/END balanced, at most 100 deep. A line that is not
// NAME[;params]:value is kept verbatim in its place. Throws ParseError for
// an unusable file: "invalid UTF-8", "no VCALENDAR", "text before
// BEGIN:VCALENDAR", "component X outside VCALENDAR", "a second VCALENDAR",
// "END:X without BEGIN", "END:X does not match
// BEGIN:Y of line N", "file ends inside X begun at line N", "components
// nested more than 100 deep". What follows END:VCALENDAR, but for a second
// calendar, is kept as the root's trailer.
// The tree keeps `text` (its folds joined in place) and its properties view
// it, so a caller done with the text moves it in; the other forms copy.
ComponentPtr parse_calendar(std::string&& text);
ComponentPtr parse_calendar(std::string_view text);
inline ComponentPtr parse_calendar(const char* text) { return parse_calendar(std::string_view(text)); }

}  // namespace ical
