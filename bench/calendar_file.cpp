// Writes the generated calendar of N events (default 10,000) to standard
// output, for benchmarks that run the program itself.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar_generator.h"

int main(int argc, char** argv) {
  const int events = argc > 1 ? std::atoi(argv[1]) : 10000;
  const std::string text = benchgen::make_calendar(events > 0 ? events : 10000);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
