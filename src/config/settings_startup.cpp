/*
 * Turns a failed settings load into popup text, and a loaded mapping into the Configs that the
 * rest of the program reads.
 */
#include "config/settings_startup.h"

#include "config/attribute_proxy.h"
#include "config/setting_keys.h"

namespace mobrin {

std::string settings_failure_message(const SettingsError& error) {
  return std::string(
             "Error while loading configs file.\n\n"
             "An error in mobrin_configs is preventing mobrin start.\n\n"
             "Please correct this file's error or restore a backup copy.\n") +
         "To find the error, load " + SETTINGS_FILE_NAME +
         " by itself in a YAML checker or editor.\n"
         "The error report follows:\n\n" +
         error.report();
}

void install_settings(Value loaded) {
  Configs = AttributeProxy(std::move(loaded), Value(), true);
  // Comes after the assignment, since it checks the new Configs; an `icspath` that is set stays as
  // loaded.
  if (Configs.get(setting::icspath).is_unset()) Configs.set(setting::icspath, Value("Calendars"));
}

}  // namespace mobrin
