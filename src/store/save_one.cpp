#include "store/save_one.h"

#include <utility>
#include <vector>

#include "store/save.h"
#include "store/tables.h"

namespace mobrin {

bool save_one_calendar(const std::string& name) {
  // The save writes every calendar flagged changed: the others are hidden
  // from it for this one write and get their flags back after it.
  std::vector<std::string> held_back;
  for (auto& [other, dirty] : CalendarsDirty)
    if (other != name && dirty) {
      dirty = false;
      held_back.push_back(other);
    }
  CalendarsDirty.set(name, true);
  if (backup_ics_files()) generate_ics_files();
  for (const std::string& other : held_back) CalendarsDirty.set(other, true);
  const bool* dirty = CalendarsDirty.find(name);
  return dirty && !*dirty;
}

}  // namespace mobrin
