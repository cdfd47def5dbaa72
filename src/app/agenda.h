#pragma once
// `mobrin --agenda FROM TO`: the occurrences the month window would show on
// each day of a range, printed one per line, with no window and no display.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/edate.h"
#include "store/occurrences.h"

namespace mobrin {

// Runs the agenda for the arguments after "--agenda"; returns the exit
// status: 1 the settings or a calendar could not be loaded (the start-up
// error's text on the error stream), 2 bad arguments (one line). Once the
// agenda is printed it ends the process itself, with status 0 (1 when the
// output could not be written), without freeing what it loaded.
// `install_dir` is the absolute install folder.
int run_agenda(const std::string& install_dir, const std::vector<std::string>& args);

// A date as the agenda takes it: YYYY-MM-DD of a real day; else nullopt.
std::optional<Edate> parse_agenda_day(const std::string& text);

// DATE<TAB>TIME<TAB>CALENDAR<TAB>SUMMARY<LF>, TIME being the local start
// "HH:MM" on a timed occurrence's first day, else "all-day".
std::string agenda_line(const Edate& day, const Occurrence& o);
// Each run of tabs, line breaks and blanks shown as one blank.
std::string one_line(std::string_view text);

}  // namespace mobrin
