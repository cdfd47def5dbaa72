#pragma once
// The store's own start-up: empties the three tables and the record of
// uids in use, and reads retainLiteralBackslashes once for the whole run.
#include <string>

namespace mobrin {

void store_startup();

// The calendars folder: the icspath setting, or "Calendars" when it is
// empty. Throws a StoreError (TypeError) when the setting is not text.
std::string calendars_folder();

}  // namespace mobrin
