/*
 * Resets the store's shared tables and finds the calendar folder; the reset must come before
 * calendars are loaded, as it discards what they hold.
 */
#include "store/store_startup.h"

#include "base/value.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "store/backslash.h"
#include "store/disk_state.h"
#include "store/identifiers.h"
#include "store/store_error.h"
#include "store/tables.h"

namespace mobrin {

void store_startup() {
  CalendarsTable.clear();
  EventsTable.clear();
  CalendarsDirty.clear();
  CalendarsOnDisk.clear();
  forget_uids_in_use();
  set_retain_literal_backslashes(Configs.get(setting::retainLiteralBackslashes).truthy());
}

std::string calendars_folder() {
  const Value& v = Configs.get(setting::icspath);
  // Unset falls back to a relative folder, whereas a value of another type is an error.
  if (v.is_unset()) return "Calendars";
  if (!v.is_text()) throw StoreError("TypeError", "icspath setting is not a folder path: " + repr(v));
  return v.as_text();
}

}  // namespace mobrin
