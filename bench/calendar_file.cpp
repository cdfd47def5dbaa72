// Writes the generated calendar of N events (default 10,000) to standard
// output, for benchmarks that run the program itself. With --zoned, 12% of
// the events repeat and every timed event names a TZID.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calendar_generator.h"

int main(int argc, char** argv) {
  benchgen::Mix mix;
  int events = 10000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--zoned") == 0) {
      mix.repeating_percent = 12;
      mix.every_timed_zoned = true;
    } else if (const int n = std::atoi(argv[i]); n > 0) {
      events = n;
    }
  }
  const std::string text = benchgen::make_calendar(events, 1, mix);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
