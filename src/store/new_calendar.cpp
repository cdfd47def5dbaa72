/*
 * Checks a name, writes a calendar holding only its header, name and colour, and has the loader
 * read the file back into the tables. create_calendar runs the name check itself, so callers need
 * not have asked first, and a failed load takes the new file away again.
 */
#include "store/new_calendar.h"

#include <algorithm>

#include "base/names.h"
#include "ical/write.h"
#include "store/calendar_properties.h"
#include "store/file_io.h"
#include "store/load.h"
#include "store/store_error.h"
#include "store/store_startup.h"
#include "store/tables.h"

namespace mobrin {

namespace {

// Most file systems allow 255 bytes in a name, ".ics" included.
constexpr std::size_t kMaxNameBytes = 255 - 4;

}  // namespace

std::string new_calendar_name_problem(const std::string& name) {
  if (name.empty()) return "A calendar needs a name.";
  if (name.find_first_of("/\\") != std::string::npos)
    return "A calendar name cannot hold \"/\" or \"\\\": it names a file.";
  if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return "A calendar name cannot hold line breaks, tabs or other control characters.";
  if (name.front() == '.') return "A calendar name cannot start with \".\": such files are hidden.";
  if (name.front() == ' ' || name.back() == ' ') return "A calendar name cannot start or end with a space.";
  // Counted in bytes, so a UTF-8 letter such as "é" takes two of the 251.
  if (name.size() > kMaxNameBytes) return "That name is too long for a file name.";
  const std::string file = name + ".ics";
  // Letter case is ignored and the shown name counts too: "Work" is refused beside work.ics, and
  // beside a calendar of another file name shown as "work".
  for (const auto& [key, tree] : CalendarsTable)
    if (iequals(key, file) || iequals(calendar_shown_name(key), name))
      return "A calendar named \"" + name + "\" is already there.";
  // Catches files on disk that the tables do not hold.
  if (!path_missing(join_path(calendars_folder(), file)))
    return "The calendars folder already holds a file named \"" + file + "\".";
  return {};
}

void add_calendar_header(ical::Component& calendar) {
  if (!calendar.has("VERSION")) calendar.add(ical::Property("VERSION", "", "2.0"));
  if (!calendar.has("PRODID"))
    calendar.add(ical::Property("PRODID", "", std::string(PROGRAM) + " " + version_text()));
}

std::string new_calendar_text(const std::string& name, const std::string& color) {
  ical::Component calendar("VCALENDAR");
  add_calendar_header(calendar);
  put_calendar_name(calendar, name);
  put_calendar_color(calendar, color);
  return ical::serialize(calendar);
}

std::string create_calendar(const std::string& name, const std::string& color) {
  if (const std::string problem = new_calendar_name_problem(name); !problem.empty())
    throw StoreError("ValueError", problem);
  const std::string key = name + ".ics";
  const std::string path = join_path(calendars_folder(), key);
  // Written before the tables change, because reload_calendar is given only the key and reads the
  // file.
  replace_file(path, new_calendar_text(name, color));
  try {
    reload_calendar(key);
  } catch (...) {
    // Reading it back fails before the tables change; a file left there
    // would come back on the next start as a calendar the user was told failed.
    try {
      // A failure to delete is dropped so that the caller gets the loading error, rethrown below.
      remove_file(path);
    } catch (const StoreError&) {
    }
    throw;
  }
  return key;
}

}  // namespace mobrin
