#include "store/load.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/ascii.h"
#include "base/heap_room.h"
#include "base/platform.h"
#include "base/trace.h"
#include "base/utf8.h"
#include "ical/parse.h"
#include "store/calendar_properties.h"
#include "store/disk_state.h"
#include "store/file_io.h"
#include "store/new_calendar.h"
#include "store/record_filing.h"
#include "store/store_edit.h"
#include "store/store_error.h"
#include "store/store_startup.h"
#include "store/tables.h"

namespace mobrin {
namespace {

// Below this the heap's own growth is cheap enough.
constexpr std::uintmax_t LARGE_LOAD_BYTES = 1u << 20;

bool ends_with_ics(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return RunningOnWindows ? iequals(ext, ".ics") : ext == ".ics";
}

ical::ComponentPtr parse_checked(const std::string& path, std::string text) {
  try {
    if (text.empty()) {
      // An empty file is an empty calendar; the header it lacks goes into
      // the file with the first event saved there.
      ical::ComponentPtr calendar = ical::parse_calendar(std::move(text));
      add_calendar_header(*calendar);
      return calendar;
    }
    return ical::parse_calendar(std::move(text));  // strict UTF-8 included
  } catch (const ical::ParseError& e) {
    // Bad encoding gets its own kind.
    if (e.invalid_utf8_at() != std::string::npos)
      throw StoreError("UnicodeDecodeError", path + ", line " + std::to_string(e.line()) +
                                                 ": invalid UTF-8 at byte " +
                                                 std::to_string(e.invalid_utf8_at()));
    throw StoreError("ParseError",
                     path + (e.line() > 0 ? ", line " + std::to_string(e.line()) : std::string()) +
                         ": " + e.reason());
  }
}

void add_calendar(const std::string& path, const std::string& key, const ical::ComponentPtr& calendar) {
  CalendarsTable.set(key, calendar);
  CalendarsDirty.set(key, false);
  file_calendar_events(path, key, *calendar);
}

// `text` with each byte that is not valid UTF-8 written as \xNN, so a
// message can name a file whose name is not text.
std::string escaped_invalid_utf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp;
    const std::size_t len = utf8_decode(text, i, cp);
    if (len > 0) {
      out.append(text.substr(i, len));
      i += len;
    } else {
      static const char hex[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(text[i++]);
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

void load_calendar_file(const std::string& path, const std::string& key, LoadFor use) {
  trace("loading", path, "...");
  // The name is the calendar's name in every form and list; one that is
  // not text could be listed but never chosen, so the file is refused.
  if (utf8_first_invalid(key) != std::string_view::npos)
    throw StoreError("UnicodeDecodeError",
                     "The file name is not valid UTF-8 text; rename the file to use it as a "
                     "calendar: " + escaped_invalid_utf8(path));
  std::string text = read_file(path);
  if (use == LoadFor::ReadingOnly) {  // never saved: no copy of the bytes kept
    add_calendar(path, key, parse_checked(path, std::move(text)));
    return;
  }
  LoadedFile loaded{disk_state_of(path), std::make_shared<const std::string>(text)};
  // The tree keeps the file's text and views it.
  add_calendar(path, key, parse_checked(path, std::move(text)));
  CalendarsOnDisk.set(key, std::move(loaded));
}

}  // namespace

void load_calendar_text(const std::string& path, const std::string& key, std::string_view text) {
  add_calendar(path, key, parse_checked(path, std::string(text)));
}

void reload_calendar(const std::string& key) {
  const std::string path = join_path(calendars_folder(), key);
  trace("loading", path, "...");
  std::string text = read_file(path);
  LoadedFile loaded{disk_state_of(path), std::make_shared<const std::string>(text)};
  const ical::ComponentPtr tree = parse_checked(path, std::move(text));
  CalendarsDirty.set(key, false);  // before the windows hear of it
  forget_calendar_properties_set_here(key);
  apply(StoreEdit::whole_calendar(key, tree));
  CalendarsOnDisk.set(key, std::move(loaded));
}

std::vector<std::string> list_calendar_files(const std::string& folder) {
  std::vector<std::string> names;
  for (auto& entry : list_folder(folder))
    if (!entry.is_folder && entry.name[0] != '.' && ends_with_ics(entry.name))
      names.push_back(std::move(entry.name));
  return names;
}

std::vector<UnreadableCalendar> parse_ics_files(LoadFor use) {
  const std::string folder = calendars_folder();
  trace("Parsing", folder);
  std::vector<UnreadableCalendar> unreadable;
  const std::vector<std::string> names = list_calendar_files(folder);
  // A loaded calendar takes about five times its file's size in memory;
  // room for six spares a second growth.
  std::uintmax_t total = 0;
  for (const std::string& name : names) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(join_path(folder, name), ec);
    if (!ec) total += size;
  }
  if (total >= LARGE_LOAD_BYTES) make_heap_room(static_cast<std::size_t>(std::min<std::uintmax_t>(total * 6, 1u << 30)));
  for (const std::string& name : names) {
    const std::string path = join_path(folder, name);
    try {
      load_calendar_file(path, name, use);
    } catch (const StoreError& e) {
      // What is wrong with this one file; running out of memory and the
      // like are not, and still end the load.
      const ErrorDetails d = error_details(e);
      trace("skipping unreadable calendar", path);
      report_error(d, "parse_ics_files");
      unreadable.push_back({path, name, d});
    }
  }
  return unreadable;
}

}  // namespace mobrin
