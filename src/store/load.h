#pragma once
// Reading every calendar file of the calendars folder into the tables.
#include <string>
#include <string_view>
#include <vector>

#include "base/trace.h"
#include "ical/component.h"
#include "store/edate.h"
#include "store/event_data.h"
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

// Removes every record of calendar `key` from EventsTable.
void drop_records(const std::string& key);

// Puts `tree` in the tables as calendar `key` (flag unchanged), filed in
// its order. A record whose component is in `tree` is filed again as it is
// (its texts came from that component or from the edit that changed both;
// one for an event without a UID is made again, its key being its place);
// the others are made anew and the old ones leave the table.
void install_calendar(const std::string& key, const ical::ComponentPtr& tree);

// Installs `tree` as calendar `key` when it differs from the one installed
// only in that the events `left` are gone and those that `came` are new:
// only their records leave and enter EventsTable, and each day they touch
// lists the calendar's records in the tree's order, as install_calendar
// does. Their uids must be held by no other event of either tree. False,
// with nothing changed, when a record is not where that needs it (one
// hidden by another with the same uid and date): install the whole tree.
bool install_changed_events(const std::string& key, const ical::ComponentPtr& tree,
                            const std::vector<ical::ComponentPtr>& left, const std::vector<ical::ComponentPtr>& came);

// Lists calendar `key`'s records of `day` after the others, in `tree`'s
// order, as filing the whole calendar again would.
void order_day(const std::string& key, const ical::Component& tree, DayEvents& day);

// The record a load makes of one VEVENT of calendar `key`, and its table
// date, without filing it: for events that a later one with the same uid
// and date hides from EventsTable. Throws a StoreError for an event the
// load does not show (no usable DTSTART).
EventDataPtr make_event_record(const std::string& key, const ical::ComponentPtr& vevent, Edate& date);

// One calendar file's step of that load, from text already read: `path` is
// named in failures, `key` is the calendar's name in the tables. Throws a
// StoreError for a file that cannot be read, and then adds nothing.
void load_calendar_text(const std::string& path, const std::string& key, std::string_view text);

}  // namespace mobrin
