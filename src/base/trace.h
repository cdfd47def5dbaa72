#pragma once
// The always-on console trace: one line per call on standard output, values
// separated by one blank. ASCII text is written as it is; every other value
// in its escaped representation, so no console character set can fail it.
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace mobrin {

// A failure's kind and message, shown in its escaped representation.
struct ErrorDetails {
  std::string kind;
  std::string message;
};

// One trace argument already turned into console text.
class TraceArg {
 public:
  TraceArg(std::string_view text);
  TraceArg(const std::string& text) : TraceArg(std::string_view(text)) {}
  TraceArg(const char* text) : TraceArg(std::string_view(text)) {}
  TraceArg(int n) : text_(std::to_string(n)) {}
  TraceArg(long n) : text_(std::to_string(n)) {}
  TraceArg(long long n) : text_(std::to_string(n)) {}
  TraceArg(double d) : text_(plain_decimal(d)) {}
  TraceArg(bool b) : text_(b ? "True" : "False") {}
  TraceArg(const Value& v) : text_(repr(v)) {}
  TraceArg(const ErrorDetails& e) : text_(repr_error(e.kind, e.message)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

void trace_line(const std::vector<TraceArg>& args);

template <class... Args>
void trace(const Args&... args) {
  trace_line(std::vector<TraceArg>{TraceArg(args)...});
}

// Writes a line to standard output / the error stream; never fails.
void console_out(std::string_view line);
void console_err(std::string_view line);
// While on, console_out writes to the error stream, so that a command whose
// standard output is its result keeps it clean of trace and warnings.
void console_out_to_stderr(bool on);
// While on, trace lines are dropped (console_out and console_err still
// write): a command whose error stream is one line of its own keeps it so.
void quiet_trace(bool on);

}  // namespace mobrin
