#pragma once
// Splits a file's text into logical content lines: CR LF, LF and CR end a
// line, a line starting with a space or tab continues the previous one (that
// one character removed), and empty lines are skipped. The text is not
// checked here: the parser checks the whole file is UTF-8 first.
#include <cstddef>
#include <string>
#include <string_view>

namespace ical {

class LineReader {
 public:
  explicit LineReader(std::string_view text);  // text must outlive the reader

  // Moves to the next logical line; false at the end of the text.
  bool next();
  // The current logical line; valid until the next call of next().
  std::string_view line() const { return line_; }
  // 1-based number of the physical line where the current line starts.
  int number() const { return number_; }
  // Physical lines read so far (the last line's number at the end).
  int lines_read() const { return physical_; }

 private:
  bool read_physical(std::string_view& out);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t next_lf_ = 0, next_cr_ = 0;  // next line-end positions at or after pos_
  int physical_ = 0;
  bool has_pending_ = false;  // a physical line read ahead, not yet returned
  std::string_view pending_;
  int pending_number_ = 0;
  std::string joined_;  // a folded line, joined
  std::string_view line_;
  int number_ = 0;
};

// Offset of the first byte that is not valid UTF-8, or npos.
std::size_t first_invalid_utf8(std::string_view s);
// 1-based number of the line holding text[offset] (CR LF, LF, CR end lines).
int line_number_at(std::string_view text, std::size_t offset);

}  // namespace ical
