#pragma once
// Parsing one calendar file's text into one VCALENDAR tree.
#include <stdexcept>
#include <string>
#include <string_view>

#include "ical/component.h"

namespace ical {

// What makes a file unusable: the 1-based line (0 when none applies) and a
// plain reason. what() reads "line N: reason".
class ParseError : public std::runtime_error {
 public:
  ParseError(int line, std::string reason);
  int line() const { return line_; }
  const std::string& reason() const { return reason_; }

 private:
  int line_;
  std::string reason_;
};

// Strict UTF-8 (a leading BOM skipped), CR LF / LF / CR line ends, folded
// lines joined. Exactly one top-level VCALENDAR; BEGIN/END balanced.
ComponentPtr parse_calendar(std::string_view text);

}  // namespace ical
