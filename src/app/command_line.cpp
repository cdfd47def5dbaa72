/*
 * Turns the first command-line word into a console option and runs it. run_command_line looks the
 * word up in OPTIONS, checks how many words follow against that row, and calls the row's function
 * with an Invocation that carries those words, the program facts and the two streams. usage_text
 * builds its option list from the same table, so a new row is both accepted and listed in the
 * help. Wrong usage goes through usage_error and ends with status 2.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <span>

#include "app/add_command.h"
#include "app/agenda.h"
#include "app/echoed_word.h"
#include "app/export_command.h"
#include "base/names.h"
#include "base/value.h"
#include "gui/web_browser.h"

namespace mobrin {

namespace {

// Holds views and references only: `values` points into the argument vector given to
// run_command_line, so an Invocation must not outlive that call.
struct Invocation {
  std::span<const std::string> values;  // the option's own arguments
  const ProgramFacts& facts;
  std::ostream& out;
  std::ostream& err;
};

// One option: its name, the names of its arguments (as --help shows them),
// how many it takes (ANY_COUNT: all that follow, checked by the option),
// one line for --help, and the work it does.
struct Option {
  const char* name;
  const char* value_names;
  std::size_t value_count;
  const char* summary;
  // The return value becomes the exit status of the process.
  int (*run)(const Invocation&);
};

// The largest size_t, so a plain "too few" comparison against it would be true for every real
// count. Both count checks therefore test for it first.
constexpr std::size_t ANY_COUNT = static_cast<std::size_t>(-1);

int show_help(const Invocation& call) {
  call.out << usage_text(call.facts);
  return 0;
}

int show_version(const Invocation& call) {
  call.out << PROGRAM << ' ' << version_text() << "\nbuild " << call.facts.build << '\n';
  return 0;
}

// Control comes back here only when the arguments are wrong or loading fails: once run_agenda
// starts printing, it ends the process itself. It writes to the process's own streams, not to
// call.out and call.err.
int show_agenda(const Invocation& call) {
  return run_agenda(call.facts.install_dir, std::vector<std::string>(call.values.begin(), call.values.end()));
}

int add_event(const Invocation& call) {
  return run_add(call.facts.install_dir, std::vector<std::string>(call.values.begin(), call.values.end()));
}

int export_events(const Invocation& call) {
  // Options run before anything changes the working folder: FILE is named
  // from where the command was given.
  std::error_code ec;
  // The overload with an error code gives an empty path instead of throwing when the current
  // folder cannot be read.
  return run_export(call.facts.install_dir, std::filesystem::current_path(ec).string(),
                    std::vector<std::string>(call.values.begin(), call.values.end()));
}

// --help lists the rows in this order. A row with ANY_COUNT leaves the count check to its
// function, which can then answer with its own usage line.
const Option OPTIONS[] = {
    {"--help", "", 0, "show this text and exit", show_help},
    {"--agenda", "FROM TO", ANY_COUNT, "print each day's events, FROM to TO (YYYY-MM-DD), and exit",
     show_agenda},
    {"--add", "[OPTION...] START [END] SUMMARY...", ANY_COUNT, "add an event, print its UID, and exit",
     add_event},
    {"--export", "FROM TO FILE", ANY_COUNT,
     "write every event of FROM to TO (YYYY-MM-DD) to FILE as iCalendar, and exit", export_events},
    {"--version", "", 0, "show the version and the build, and exit", show_version},
};

// Matches the whole word, so neither an abbreviation nor "--name=value" is found. The pointer
// refers to the static table and stays valid; nullptr means no such option.
const Option* find_option(const std::string& name) {
  for (const Option& o : OPTIONS)
    if (name == o.name) return &o;
  return nullptr;
}

int usage_error(std::ostream& err, const std::string& what) {
  err << "mobrin: " << what << "\nTry 'mobrin --help' for more information.\n";
  return 2;
}

}  // namespace

std::string usage_text(const ProgramFacts& facts) {
  const std::string& install_dir = facts.install_dir;
  std::string text = std::string("Usage: mobrin [OPTION]\n  or:  mobrin FILE.ics...\n") + PROGRAM +
                     " is a personal desktop calendar over iCalendar (.ics) files. Without an\n"
                     "option it opens the calendar window; with .ics files it imports their\n"
                     "events first (with the importexport setting, as is --export).\n\n"
                     "It uses the folder it is installed in:\n  " +
                     install_dir +
                     "\nwhich holds mobrin_configs.yaml (the settings) and Calendars/ (the\n"
                     "calendars, with their backups in Calendars/Backups/).\n\nOptions:\n";
  for (const Option& o : OPTIONS) {
    std::string left = std::string("  ") + o.name;
    if (*o.value_names) left += std::string(" ") + o.value_names;
    // Summaries start in column 24, or two blanks after a longer left part. "  --agenda FROM TO"
    // has 18 characters and is padded to 24; the --add row has 42 and grows to 44, pushing its
    // summary right instead of being cut.
    left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
    text += left + o.summary + "\n";
  }
  text += "\n--add: START is [DATE] [HH:MM] (no date: today), END is DATE, HH:MM or both;\n"
          "DATE is YYYY-MM-DD or M/D/YYYY. No time: all day. A start time alone: one hour.\n"
          "  --calendar FILE        a calendar file of Calendars/ (else the Create dialog's)\n"
          "  --location TEXT        the event's location\n"
          "  --zone NAME            the zone of the times, an IANA name or UTC (else the\n"
          "                         computer's)\n"
          "  --remind DURATION      a reminder so long before the start: 15m, 1h, 2d, 1w\n"
          "                         or 0 (at the start); may be given more than once\n";
  text += "\nUser guide: " + (std::filesystem::path(install_dir) / "doc" / "USER_GUIDE.md").string() +
          "\n  (Help in the window opens it with the localhelp setting, else " + HELPFILE() + ")\n";
  return text;
}

// The stages depend on each other: the empty check allows args[0] to be read, and the count checks
// let a row's function rely on its fixed number of values.
std::optional<int> run_command_line(const std::vector<std::string>& args, const ProgramFacts& facts,
                                    std::ostream& out, std::ostream& err) {
  if (args.empty()) return std::nullopt;
  const Option* option = find_option(args[0]);
  if (!option) {
    // A lone "-" has size 1 and counts as an unexpected argument, as does a file name such as
    // a.ics; "-x" is reported as an unknown option.
    const bool looks_like_option = args[0].size() > 1 && args[0][0] == '-';
    return usage_error(err, std::string(looks_like_option ? "unknown option " : "unexpected argument ") +
                                repr_text(cut_for_echo(args[0])));
  }
  // Cannot wrap below zero, since an empty `args` has already returned.
  const std::size_t given = args.size() - 1;
  if (option->value_count != ANY_COUNT && given < option->value_count)
    return usage_error(err, std::string(option->name) + " needs " + option->value_names);
  // The first surplus word stands after the option name and its allowed values. For "--version x
  // y" the count is 0, so args[1], "x", is the one named.
  if (option->value_count != ANY_COUNT && given > option->value_count)
    return usage_error(err, "unexpected argument " + repr_text(cut_for_echo(args[1 + option->value_count])) +
                                " after " + option->name);
  // Drops the option's name; with nothing after it the span is empty, not invalid.
  const Invocation call{std::span<const std::string>(args).subspan(1), facts, out, err};
  return option->run(call);
}

}  // namespace mobrin
