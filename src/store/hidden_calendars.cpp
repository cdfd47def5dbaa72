/*
 * Keeps one process-wide set of hidden calendar names, together with the folder its state file
 * lies in, and filters lists of names and occurrences by it. Loading replaces the set from the
 * file, or leaves it empty when the setting is off; the queries and filters then work from memory.
 * A change goes to the file first and to the set afterwards. Loading has to come before the first
 * change, since without a folder a choice lasts only in memory.
 */
#include "store/hidden_calendars.h"

#include <string_view>

#include "base/trace.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "store/file_io.h"
#include "store/store_error.h"

namespace mobrin {

namespace {

struct HiddenState {
  std::string folder;
  std::set<std::string> keys;
};

HiddenState& state() {
  static HiddenState s;
  return s;
}

std::string state_text(const std::set<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) {
    text += key;
    text += '\n';
  }
  return text;
}

}  // namespace

void load_hidden_calendars(const std::string& folder) {
  HiddenState& s = state();
  // Cleared before anything can throw, so a failed read leaves nothing hidden instead of the
  // previous choices.
  s.keys.clear();
  s.folder = folder;
  if (folder.empty()) return;
  const std::string path = join_path(folder, CALENDARS_STATE_FILE_NAME);
  if (path_missing(path)) return;
  const std::string text = read_file(path);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) s.keys.emplace(line);
  }
}

bool calendars_window_enabled() {
  return Configs.has(setting::calendarswindow) && Configs.get(setting::calendarswindow).truthy();
}

void start_hidden_calendars(const std::string& settings_folder) {
  try {
    load_hidden_calendars(calendars_window_enabled() ? settings_folder : std::string());
  } catch (const StoreError& e) {
    console_out(std::string("Warning: the hidden calendars could not be read, so every calendar shows: ") + e.what());
  }
}

bool calendar_hidden(const std::string& key) { return state().keys.count(key) != 0; }

bool any_calendar_hidden() { return !state().keys.empty(); }

const std::set<std::string>& hidden_calendars() { return state().keys; }

std::vector<std::string> shown_calendars(std::vector<std::string> names) {
  std::erase_if(names, [](const std::string& key) { return calendar_hidden(key); });
  return names;
}

void leave_out_hidden(std::vector<Occurrence>& occurrences) {
  if (state().keys.empty()) return;
  // An occurrence without a record names no calendar, so it stays.
  std::erase_if(occurrences, [](const Occurrence& o) { return o.record && calendar_hidden(o.record->calendar); });
}

void leave_out_hidden(std::vector<DayOccurrences>& days) {
  if (state().keys.empty()) return;
  for (DayOccurrences& day : days) leave_out_hidden(day.occurrences);
}

void set_calendar_hidden(const std::string& key, bool hidden) {
  HiddenState& s = state();
  // The file holds one name per line, so a name with a line break would not read back as itself.
  if (key.find_first_of("\r\n") != std::string::npos)
    throw StoreError("ValueError", "A calendar whose file name holds a line break cannot be hidden: " + key);
  // Works on a copy: when replace_file throws, the set in memory is untouched, and an unchanged
  // choice costs no write.
  std::set<std::string> keys = s.keys;
  if (hidden)
    keys.insert(key);
  else
    keys.erase(key);
  if (keys == s.keys) return;
  if (!s.folder.empty()) replace_file(join_path(s.folder, CALENDARS_STATE_FILE_NAME), state_text(keys));
  s.keys = std::move(keys);
}

}  // namespace mobrin
