/*
 * Exports a date range of all calendars to one file. run_export checks the setting, then the
 * arguments, then loads the calendars, builds one component tree and writes it, returning at the
 * first stage that fails. The settings are loaded twice: importexport_enabled needs them to decide
 * whether the option exists, and load_for_console reads them again with the calendars.
 */
#include "app/export_command.h"

#include <filesystem>
#include <iostream>

#include "app/agenda.h"
#include "app/console_store.h"
#include "app/echoed_word.h"
#include "app/install_dir.h"
#include "base/trace.h"
#include "base/value.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "config/settings_file.h"
#include "config/settings_startup.h"
#include "store/export_events.h"
#include "store/queries.h"

namespace mobrin {
namespace {

int bad_arguments(const std::string& why) {
  console_err("mobrin: " + why + "; usage: mobrin --export FROM TO FILE (dates as YYYY-MM-DD)");
  return 2;
}

// A settings file without the key counts as off.
bool setting_on() { return Configs.has(setting::importexport) && Configs.get(setting::importexport).truthy(); }

}  // namespace

bool importexport_enabled(const std::string& install_dir) {
  std::error_code ec;
  const std::filesystem::path start_dir = std::filesystem::current_path(ec);
  try {
    install_settings(load_settings(settings_folder(install_dir, start_dir)));
  } catch (const std::exception&) {
    // Unreadable settings look the same as the setting being off, so run_export then reports an
    // unknown option rather than a loading error.
    return false;
  }
  return setting_on();
}

// An absolute FILE replaces `start_dir` when the two are joined. From /home/u, "../x.ics" becomes
// /home/x.ics.
int run_export(const std::string& install_dir, const std::string& start_dir, const std::vector<std::string>& args) {
  console_out_to_stderr(true);
  // Off, --export is no option at all.
  if (!importexport_enabled(install_dir)) {
    console_err("mobrin: unknown option " + repr_text("--export") + "\nTry 'mobrin --help' for more information.");
    return 2;
  }
  if (args.size() != 3) return bad_arguments("--export needs two dates and a file");
  const std::optional<Edate> from = parse_agenda_day(args[0]), to = parse_agenda_day(args[1]);
  if (!from) return bad_arguments("not a date: " + echoed_word(args[0]));
  if (!to) return bad_arguments("not a date: " + echoed_word(args[1]));
  // Equal dates pass and export a single day.
  if (*to < *from) return bad_arguments("the range ends before it starts");
  // Joined to the start folder, an empty name would name the folder itself.
  if (args[2].empty()) return bad_arguments("no file name");
  // The loading below moves to the install folder: the file is named from
  // where the command was given.
  const std::string file = (std::filesystem::path(start_dir) / args[2]).lexically_normal().string();

  if (const int status = load_for_console(install_dir, LoadFor::ReadingOnly); status != 0) return status;
  try {
    const ical::ComponentPtr tree = export_calendars(calendar_names(), ExportRange{*from, *to});
    write_export(file, *tree);
    std::cout << event_count(*tree) << " events written to " << file << '\n';
    std::cout.flush();
    // Tested after the flush, so a failed write of the count line gives 1 even though the export
    // file has been written.
    return std::cout ? 0 : 1;
  } catch (const std::exception& e) {
    console_err("mobrin: --export: cannot write " + file + ": " + e.what());
    return 1;
  }
}

}  // namespace mobrin
