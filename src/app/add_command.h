#pragma once
// `mobrin --add [--calendar FILE] [--location TEXT] [--zone NAME]
// [--remind DURATION]... START [END] SUMMARY...`: one new event written to a calendar file with the
// program's save, with no window and no display.
#include <optional>
#include <string>
#include <vector>

namespace mobrin {

// What the arguments after "--add" ask for, before any file is read.
struct AddRequest {
  // Values of the options taking one (nullopt: not given).
  std::optional<std::string> calendar, location, zone;
  // The repeat: a frequency word, and its interval, last date or count.
  std::optional<std::string> repeat, every, until, count;
  // Each --remind, in order: how long before the start ("15m", "0").
  std::vector<std::string> remind;
  // The rest, for the quick-entry grammar.
  std::vector<std::string> words;
};

// Takes the options out of `args` (wherever they stand; after a "--" every
// word is the grammar's). Returns the request, or the one-line reason for
// an unknown option, a repeated one or one without its value.
struct ParsedAdd {
  std::optional<AddRequest> request;
  std::string error;
};
ParsedAdd parse_add_options(const std::vector<std::string>& args);

// Runs --add for the arguments after "--add" in the install folder
// `install_dir` (absolute). Prints the new event's UID on standard output
// and returns 0; 2 for wrong arguments (one line on the error stream), 1
// when the settings or calendars cannot be loaded or the calendar cannot
// be saved (the reason on the error stream).
int run_add(const std::string& install_dir, const std::vector<std::string>& args);

}  // namespace mobrin
