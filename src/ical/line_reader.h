#pragma once
// Splits a file's text into logical content lines: CR LF, LF and CR end a
// line, a line starting with a space or tab continues the previous one (that
// one character removed), and empty lines are skipped. The text is not
// checked here: the parser checks the whole file is UTF-8 first.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ical {

struct LogicalLine {
  std::string_view text;  // into the file's text, or into `joined` when folded
  int number;             // 1-based physical line where it starts
};

struct LogicalLines {
  std::vector<LogicalLine> lines;
  std::deque<std::string> joined;  // folded lines put together
  int physical = 0;                // physical lines in the text
};

// `text` must outlive the result, which views it.
LogicalLines read_logical_lines(std::string_view text);

// Offset of the first byte that is not valid UTF-8, or npos.
std::size_t first_invalid_utf8(std::string_view s);
// 1-based number of the line holding text[offset] (CR LF, LF, CR end lines).
int line_number_at(std::string_view text, std::size_t offset);

}  // namespace ical
