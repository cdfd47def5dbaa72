// libFuzzer target: any input that parses as a calendar must be written back
// in RFC 5545 form and read again to the very same tree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ical_roundtrip_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string problem = ical_check::roundtrip_problem(text);
  if (!problem.empty()) {
    std::fprintf(stderr, "round trip fault: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
