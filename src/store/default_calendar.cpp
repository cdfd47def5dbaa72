/*
 * Builds a starter calendar as text from three line templates and writes it in one go when the
 * calendars folder lists no calendar. init_default_ics_file fills the event template first,
 * appends the cheat sheet's event when its text could be read, and passes the joined events as one
 * value into the calendar template. fill does the substitution for all three, so the texts it
 * receives must already be in iCalendar form: escaped, folded and with native line ends.
 */
#include "store/default_calendar.h"

#include <cctype>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "base/names.h"
#include "base/platform.h"
#include "base/trace.h"
#include "base/utf8.h"
#include "ical/text.h"
#include "ical/write.h"
#include "store/file_io.h"
#include "store/identifiers.h"
#include "store/load.h"
#include "store/store_error.h"
#include "store/store_startup.h"

namespace mobrin {

const std::vector<std::string> initfile_calendartext = {
    "BEGIN:VCALENDAR",
    "VERSION:2.0",
    "PRODID:%(program)s %(version)s",
    "%(event)s",
    "END:VCALENDAR",
};

// Lines beginning with a blank continue the DESCRIPTION above them, and the backslash pairs in
// them are the escapes of an iCalendar TEXT. They reach the file as they stand, so an edit here
// must keep to that form.
const std::vector<std::string> initfile_eventtext = {
    "BEGIN:VEVENT",
    "DTSTART;VALUE=DATE:%(dtstart)s",
    "SUMMARY:\u2713 Calendar created",
    "DESCRIPTION:\u261e Your %(calname)s iCalendar ics file was generated \u261c",
    " \\nIt is stored in your Calendars folder\\, and can now be selected in the",
    " \\nCalendar pulldown of event-edit dialogs opened on day clicks and pastes.\\n",
    "CATEGORIES:%(category)s",
    "CREATED:%(created)s",
    "DTSTAMP:%(dtstamp)s",
    "UID:%(uid)s",
    "X-%(program)s-VERSION:%(version)s",
    "END:VEVENT",
};

const std::vector<std::string> initunicode_eventtext = {
    "BEGIN:VEVENT",
    "DTSTART;VALUE=DATE:%(dtstart)s",
    "SUMMARY:Unicode cheatsheet",
    "DESCRIPTION:%(filetext)s",
    "CATEGORIES:_wheat",
    "CREATED:%(created)s",
    "DTSTAMP:%(dtstamp)s",
    "UID:%(uid)s",
    "X-%(program)s-VERSION:%(version)s",
    "END:VEVENT",
};

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

const char* native_line_end() { return RunningOnWindows ? "\r\n" : "\n"; }

// Joins the template's lines with native line ends and fills each
// placeholder once; a value is never searched for placeholders itself.
std::string fill(const std::vector<std::string>& lines, const Fields& fields) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += native_line_end();
    std::string_view line = lines[i];
    std::size_t pos = 0;
    while (pos < line.size()) {
      std::size_t open = line.find("%(", pos);
      if (open == std::string_view::npos) break;
      std::size_t close = line.find(")s", open);
      if (close == std::string_view::npos) break;
      // In "PRODID:%(program)s %(version)s" the first `open` is 7 and `close` is 16, so the name
      // is the 7 characters from 9, "program", and the search goes on from 18.
      std::string_view name = line.substr(open + 2, close - open - 2);
      const std::string* value = nullptr;
      for (const auto& [k, v] : fields)
        if (k == name) value = &v;
      // A misspelt or forgotten name stops here rather than reaching the calendar as a raw
      // placeholder.
      if (!value) throw std::logic_error("template placeholder without value: " + std::string(name));
      out.append(line.substr(pos, open - pos));
      out += *value;
      pos = close + 2;
    }
    out.append(line.substr(pos));
  }
  return out;
}

std::string upper(std::string s) {
  return to_upper_ascii(s);
}

// The reference text escaped into one TEXT line and folded, or nothing.
std::optional<std::string> unicode_sheet_text() {
  std::string text;
  try {
    text = read_file(join_path("docetc", "unicode-cheat-sheet.txt"));
  } catch (const StoreError&) {
    return std::nullopt;
  }
  // Other bytes would leave the whole calendar file invalid as UTF-8, so the sheet is given up
  // instead.
  if (utf8_first_invalid(text) != std::string::npos) return std::nullopt;
  // Escaping comes first, since it can lengthen the text and folding must measure the final form.
  // The break passed is a native line end and the blank that marks a continuation line.
  return ical::fold_line(ical::text_escape(text), std::string(native_line_end()) + " ");
}

}  // namespace

std::string default_calendar_name() { return std::string(PROGRAM) + "-default-calendar.ics"; }

void init_default_ics_file() {
  const std::string folder = calendars_folder();
  // A missing folder lists as empty here; writing the file then fails.
  if (path_exists(folder) && !list_calendar_files(folder).empty()) return;
  const std::string path = join_path(folder, default_calendar_name());
  trace("Creating new calendar file:", path);

  // The upper-case name goes into the X- property names of the events; the calendar's PRODID gets
  // PROGRAM as it is.
  const std::string program = upper(PROGRAM);
  const std::string now = icalendar_utc_datetime_now();
  const std::string uid = icalendar_unique_id();
  note_uid_in_use(uid);
  std::string events = fill(initfile_eventtext, {{"dtstart", icalendar_date_now()},
                                                 {"calname", "default"},
                                                 {"category", "+blues"},
                                                 {"created", now},
                                                 {"dtstamp", now},
                                                 {"uid", uid},
                                                 {"program", program},
                                                 {"version", version_text()}});
  if (std::optional<std::string> sheet = unicode_sheet_text()) {
    const std::string later = icalendar_utc_datetime_now();
    // The suffix keeps the two UIDs apart even if both calls to icalendar_unique_id gave the same
    // text.
    const std::string sheet_uid = icalendar_unique_id() + "-unicodefile";
    note_uid_in_use(sheet_uid);
    // fill leaves no line end after its last line, so the two events need one between them.
    events += native_line_end();
    events += fill(initunicode_eventtext, {{"dtstart", icalendar_date_now()},
                                           {"filetext", *sheet},
                                           {"created", later},
                                           {"dtstamp", later},
                                           {"uid", sheet_uid},
                                           {"program", program},
                                           {"version", version_text()}});
  }
  // Everything is composed before this call, so an exception while filling leaves no half-made
  // file.
  replace_file(path, fill(initfile_calendartext,
                          {{"program", PROGRAM}, {"version", version_text()}, {"event", events}}));
}

}  // namespace mobrin
