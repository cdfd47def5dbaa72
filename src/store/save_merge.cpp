#include "store/save_merge.h"

#include <memory>

#include "base/names.h"
#include "base/trace.h"
#include "ical/parse.h"
#include "store/disk_state.h"
#include "store/file_io.h"
#include "store/load.h"
#include "store/merge.h"
#include "store/merge_base.h"
#include "store/save_reporter.h"
#include "store/store_error.h"
#include "store/tables.h"

namespace mobrin {

bool reconcile_with_disk(const std::string& folder, const std::string& name) {
  const LoadedFile* loaded = CalendarsOnDisk.find(name);
  const ical::ComponentPtr* mine = CalendarsTable.find(name);
  if (!loaded || !mine) return true;  // nothing known to compare with
  const std::string path = join_path(folder, name);
  std::string bytes;
  DiskState state;
  switch (calendar_change_on_disk(folder, name, &bytes, &state)) {
    case DiskChange::Unchanged:
    case DiskChange::ReadBytes:
      return true;
    case DiskChange::Deleted:
      trace("deleted on disk:", path);
      return save_reporter().write_deleted_again(name);
    case DiskChange::Changed:
      break;
  }
  trace("changed on disk, merging:", path);
  if (!state.hash_known) {  // one stat told: the check read nothing
    bytes = read_file(path);
    state = disk_state_of(path, bytes);
  }
  MergeInputs in;
  try {
    in = parse_for_merge(*loaded->bytes, bytes);
  } catch (const ical::ParseError& e) {
    const std::string where = e.line() > 0 ? ", line " + std::to_string(e.line()) : std::string();
    save_reporter().error(std::string(PROGRAM) + ": Generate Error",
                          "\"" + name + "\" was changed on disk by another program, and the file " +
                              "cannot be read now (" + path + where + ": " + e.reason() +
                              ").\n\nThis calendar was not saved; your edits are kept in memory.");
    return false;
  }
  const ical::Component& base = *in.base;
  const ical::Component& theirs = *in.theirs;
  MergeResult merged = merge_calendars(base, **mine, theirs);
  if (!merged.conflicts.empty()) {
    const auto choices = save_reporter().resolve_conflicts(name, merged.conflicts);
    if (!choices) {
      trace("save cancelled:", name);
      return false;
    }
    merged = merge_calendars(base, **mine, theirs, *choices);
    if (!merged.calendar) return false;  // a conflict left without a choice
  }
  install_calendar(name, merged.calendar);
  // The file as merged is the new base; the write that follows records it.
  LoadedFile now{state, std::make_shared<const std::string>(std::move(bytes))};
  CalendarsOnDisk.set(name, std::move(now));
  return true;
}

void remember_written(const std::string& path, const std::string& name, std::string bytes) {
  try {
    LoadedFile now{disk_state_of(path, bytes), nullptr};
    now.bytes = std::make_shared<const std::string>(std::move(bytes));
    CalendarsOnDisk.set(name, std::move(now));
  } catch (const std::exception& e) {
    // Without a record the next save writes without comparing; say so.
    report_error(error_details(e), "remember_written");
    CalendarsOnDisk.erase(name);
  }
}

}  // namespace mobrin
