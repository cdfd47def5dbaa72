#pragma once
// Walks a file's text as logical content lines: CR LF, LF and CR end a
// line, a line starting with a space or tab continues the previous one (that
// one character removed), and empty lines are skipped. Folded lines are
// joined in place: a continuation's text is moved up behind the text it
// continues, so every logical line is one contiguous run of the buffer and
// nothing is copied elsewhere. The text is not checked here: the parser
// checks the whole file is UTF-8 first.
#include <cstddef>
#include <string_view>

namespace ical {

struct LogicalLine {
  std::string_view text;  // into the buffer
  int number;             // 1-based physical line where it starts
};

class LogicalLineReader {
 public:
  // The buffer is rewritten as lines are read; lines already returned are
  // never touched again, so their views stay valid while the buffer lives.
  LogicalLineReader(char* begin, char* end) : pos_(begin), end_(end) {}

  // The next logical line; false at the end of the text.
  bool next(LogicalLine& out);
  // Physical lines passed so far (all of them once next() gave false).
  int physical_lines() const { return physical_; }
  // Where the next line starts: the text from here on is untouched.
  const char* position() const { return pos_; }
  const char* end() const { return end_; }

 private:
  struct Physical {
    char* text;
    std::size_t size;  // without its line end
  };
  // Reads the physical line at pos_, and moves pos_ past its line end.
  Physical take_physical();

  char* pos_;
  char* end_;
  int physical_ = 0;
};

// 1-based number of the line holding text[offset] (CR LF, LF, CR end lines).
int line_number_at(std::string_view text, std::size_t offset);

}  // namespace ical
