// libical's bare parse of one file, as a process: reads FILE and parses it
// into libical's tree, which the end of the process frees (as the agenda's
// end frees its own). The yardstick `mobrin --agenda` is
// compared with in bench/agenda_vs_libical_run.sh.
#include <libical/ical.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_libical_parse FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  icalcomponent* calendar = icalparser_parse_string(text.c_str());
  if (!calendar) return 1;
  const int events = icalcomponent_count_components(calendar, ICAL_VEVENT_COMPONENT);
  std::printf("%d events\n", events);
  return 0;
}
