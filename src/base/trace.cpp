#include "base/trace.h"

#include <cstdio>

namespace mobrin {

TraceArg::TraceArg(std::string_view text)
    : text_(is_ascii(text) ? std::string(text) : repr_text(text)) {}

void trace_line(const std::vector<TraceArg>& args) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) line += ' ';
    line += args[i].text();
  }
  console_out(line);
}

namespace {
bool out_to_stderr = false;
}  // namespace

void console_out_to_stderr(bool on) { out_to_stderr = on; }

// Without a console the writes fail; that is ignored on purpose.
void console_out(std::string_view line) {
  std::FILE* f = out_to_stderr ? stderr : stdout;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

void console_err(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace mobrin
