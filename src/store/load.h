#pragma once
// Reading calendar files into the tables: every file of the calendars
// folder at start-up, one file again after another program changed it.
// Turning an event into its record is event_record.h's; filing records,
// record_filing.h's.
#include <string>
#include <string_view>
#include <vector>

#include "base/trace.h"
#include "store/tables.h"

namespace mobrin {

// Names in `folder` (not its sub-folders) that end in ".ics", without dot
// files; the case of ".ics" is ignored only on Windows. Listing order.
// Throws a StoreError when the folder is missing, a file or unreadable.
std::vector<std::string> list_calendar_files(const std::string& folder);

// A calendar file that could not be read: the listed path, its name, and
// the failure (its message names the file and, where it applies, the line
// and the event).
struct UnreadableCalendar {
  std::string path;
  std::string key;
  ErrorDetails error;
};

// What the loaded calendars are for. Only one that may be saved needs
// CalendarsOnDisk: the bytes a later save compares the file with, or merges
// an outside change against.
enum class LoadFor { Editing, ReadingOnly };

// Fills CalendarsTable, CalendarsDirty (false), EventsTable and, unless
// `use` is ReadingOnly, CalendarsOnDisk from every calendar file, with the
// "Parsing" and "loading" trace lines. A file that cannot be read (a StoreError for it)
// is skipped (it is never in the tables, so never written, backed up or
// renamed), named on the console and returned. Throws when the folder
// itself cannot be listed, and for failures that are no file's fault
// (out of memory).
std::vector<UnreadableCalendar> parse_ics_files(LoadFor use = LoadFor::Editing);

// Reads calendar `key` again from its file into the tables in place of what
// was loaded (flag false). Throws a StoreError when it cannot be read, and
// then nothing is changed.
void reload_calendar(const std::string& key);

// One calendar file's step of that load, from text already read: `path` is
// named in failures, `key` is the calendar's name in the tables. Throws a
// StoreError for a file that cannot be read, and then adds nothing.
void load_calendar_text(const std::string& path, const std::string& key, std::string_view text);

}  // namespace mobrin
