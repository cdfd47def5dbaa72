/*
 * Loads settings and calendars for commands without a window, in a fixed order: settings, store
 * start-up, hidden calendars, working folder, calendar files. When the settings, the folder change
 * or the calendar files fail, the reason goes to the error stream and the result is 1, so callers
 * go on only after 0.
 */
#include "app/console_store.h"

#include <filesystem>
#include <vector>

#include "app/install_dir.h"
#include "app/startup.h"
#include "base/platform.h"
#include "base/trace.h"
#include "config/settings_file.h"
#include "config/settings_startup.h"
#include "store/hidden_calendars.h"
#include "store/store_error.h"
#include "store/store_startup.h"

namespace mobrin {

namespace fs = std::filesystem;

int load_for_console(const std::string& install_folder, LoadFor use) {
  set_platform_flags();
  std::error_code ec;
  // Taken before the folder changes below, because settings_folder may answer with the starting
  // folder.
  const fs::path start_dir = fs::current_path(ec);
  const fs::path install_dir(install_folder);
  try {
    install_settings(load_settings(settings_folder(install_dir, start_dir)));
  } catch (const SettingsError& e) {
    console_err(settings_failure_message(e));
    return 1;
  } catch (const std::exception& e) {
    console_err(std::string("Error while loading configs file: ") + e.what());
    return 1;
  }
  store_startup();
  start_hidden_calendars(settings_folder(install_dir, start_dir).string());
  MYDIR = install_dir.string();
  fs::current_path(MYDIR, ec);
  if (ec) {
    console_err("Cannot change to the install folder " + MYDIR + ":\n" + ec.message());
    return 1;
  }
  try {
    const std::vector<UnreadableCalendar> unreadable = parse_ics_files(use);
    // One unreadable calendar is enough to fail; only the first is reported.
    if (!unreadable.empty()) {
      console_err(calendar_load_failure_text(unreadable.front().error));
      return 1;
    }
  } catch (...) {
    console_err(calendar_load_failure_text(current_error_details()));
    return 1;
  }
  return 0;
}

}  // namespace mobrin
