// Mobrin: a personal desktop calendar over iCalendar files.
#include <string>
#include <string_view>
#include <vector>

#include "app/agenda.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  // The agenda is printed before Tk starts, so it needs no display.
  if (argc > 1 && std::string_view(argv[1]) == "--agenda")
    return mobrin::run_agenda(argv[0], std::vector<std::string>(argv + 2, argv + argc));
  return mobrin::run_program(argc > 0 ? argv[0] : nullptr);
}
