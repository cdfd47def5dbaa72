#pragma once
// The quick-entry grammar, shared by the Create dialog's Quick line and the
// command line's --add:
//
//   START [END] SUMMARY...
//   START = DATE [TIME] | TIME | WEEKDAY [TIME]
//   END   = DATE [TIME] | TIME
//
// DATE and TIME are as date_entry.h reads them, and a TIME may also be
// followed by a separate "am" or "pm" word ("10:30 am"). A START without a
// date is today; "today" and "tomorrow" name those days. A WEEKDAY ("tue",
// "tuesday", any case) is the next such day, today included: "tue" typed on
// a Tuesday is that day. An END without a date is on the start's day.
//
// Without a time the event is all day; an END date makes it several days,
// both days included. A START time without END lasts one hour. A start
// with a time needs an end with one, and the other way round. The end may
// equal the start, never come before it: "22:00 1:00" is refused, as the
// next day must be said ("22:00 12/21/2026 1:00").
//
// The grammar reads only the words it is given. The command line takes its
// own options (--repeat, --until, --remind, ...) out of the arguments
// first and fills the matching fields of the result.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/edate.h"
#include "store/event_fields.h"

namespace mobrin {

struct QuickEntry {
  // summary, all_day, start and end set; zone empty (floating), so the
  // caller chooses it; the other fields empty.
  std::optional<EventFields> fields;
  // Otherwise what is wrong, naming the word: "not a date or time:
  // 31/31/2026 (no such date: ...)", "the end is before the start",
  // "nothing to call the event".
  std::string error;
};

QuickEntry parse_quick_entry(const std::vector<std::string>& words, const Edate& today);
// One line, split into words on blanks (spaces and tabs).
QuickEntry parse_quick_entry(std::string_view line, const Edate& today);

}  // namespace mobrin
