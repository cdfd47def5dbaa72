#include "store/save_merge.h"

#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "base/names.h"
#include "base/trace.h"
#include "ical/parse.h"
#include "store/calendar_properties.h"
#include "store/disk_state.h"
#include "store/file_io.h"
#include "store/load.h"
#include "store/merge.h"
#include "store/merge_base.h"
#include "store/merge_stretch.h"
#include "store/save_reporter.h"
#include "store/store_error.h"
#include "store/store_edit.h"
#include "store/tables.h"

namespace mobrin {

bool reconcile_with_disk(const std::string& folder, const std::string& name) {
  const LoadedFile* loaded = CalendarsOnDisk.find(name);
  const ical::ComponentPtr* mine = CalendarsTable.find(name);
  if (!loaded || !mine) return true;  // nothing known to compare with
  const std::string path = join_path(folder, name);
  std::optional<FileReading> reading;
  switch (calendar_change_on_disk(folder, name, &reading)) {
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
  if (!reading) {  // one stat told: the check read nothing
    std::string read = read_file(path);
    reading = FileReading{std::move(read), disk_state_of(path)};
  }
  std::string& bytes = reading->bytes;
  // Held here: a conflict's popup runs the event loop before the merge is done.
  const std::shared_ptr<const std::string> base_bytes = loaded->bytes;
  const ical::ComponentPtr mine_tree = *mine;
  const std::string_view base_text = *base_bytes;
  // Most outside changes touch a few events: those alone are merged when
  // the rest of the file is still the text loaded.
  std::optional<StretchMerge> stretch = merge_changed_stretch(base_text, bytes, *mine_tree);
  MergeInputs in;  // the whole texts, read only when the stretch cannot tell
  auto merge = [&](const std::map<std::string, MergeSide>& choices) -> MergeResult {
    if (stretch) stretch = merge_changed_stretch(base_text, bytes, *mine_tree, choices);
    if (stretch) return stretch->result;
    if (!in.theirs) in = parse_for_merge(base_text, bytes);
    return merge_calendars(*in.base, *mine_tree, *in.theirs, choices, calendar_properties_set_here(name));
  };
  MergeResult merged;
  try {
    merged = stretch ? stretch->result : merge({});
    if (!merged.conflicts.empty()) {
      const auto choices = save_reporter().resolve_conflicts(name, merged.conflicts);
      if (!choices) {
        trace("save cancelled:", name);
        return false;
      }
      merged = merge(*choices);
    }
  } catch (const ical::ParseError& e) {
    const std::string where = e.line() > 0 ? ", line " + std::to_string(e.line()) : std::string();
    save_reporter().error(std::string(PROGRAM) + ": Generate Error",
                          "\"" + name + "\" was changed on disk by another program, and the file " +
                              "cannot be read now (" + path + where + ": " + e.reason() +
                              ").\n\nThis calendar was not saved; your edits are kept in memory.");
    return false;
  }
  if (!merged.calendar) return false;  // a conflict left without a choice
  StoreEdit merged_in = StoreEdit::whole_calendar(name, merged.calendar);
  if (stretch && stretch->uids_unshared) merged_in.changed = StoreEdit::ChangedEvents{stretch->left, stretch->came};
  apply(merged_in);
  // The file as merged is the new base; the write that follows records it.
  LoadedFile now{reading->state, std::make_shared<const std::string>(std::move(bytes))};
  CalendarsOnDisk.set(name, std::move(now));
  return true;
}

void remember_written(const std::string& path, const std::string& name, std::string bytes) {
  try {
    LoadedFile now{disk_state_of(path), nullptr};
    now.bytes = std::make_shared<const std::string>(std::move(bytes));
    CalendarsOnDisk.set(name, std::move(now));
  } catch (const std::exception& e) {
    // Without a record the next save writes without comparing; say so.
    report_error(error_details(e), "remember_written");
    CalendarsOnDisk.erase(name);
  }
}

}  // namespace mobrin
