#include "base/trace.h"

#include <cstdio>
#include <string>

namespace mobrin {

namespace {
bool trace_quiet = false;
}  // namespace

TraceArg::TraceArg(std::string_view text)
    : text_(is_ascii(text) ? std::string(text) : repr_text(text)) {}

void trace_line(const std::vector<TraceArg>& args) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) line += ' ';
    line += args[i].text();
  }
  if (!trace_quiet) console_out(line);
}

namespace {

bool out_to_stderr = false;

// One write per line, so that a line another thread writes (start-up's
// second thread may name an unknown zone) never lands inside it. Without a
// console the writes fail; that is ignored on purpose.
void write_line(std::FILE* f, std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
}

}  // namespace

void console_out_to_stderr(bool on) { out_to_stderr = on; }

void quiet_trace(bool on) { trace_quiet = on; }

void console_out(std::string_view line) { write_line(out_to_stderr ? stderr : stdout, line); }

void console_err(std::string_view line) { write_line(stderr, line); }

}  // namespace mobrin
