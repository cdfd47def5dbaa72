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

// Without a console the writes fail; that is ignored on purpose.
void console_out(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void console_err(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace mobrin
