#pragma once
// The user's week and language as the settings choose them: `weekstart`
// (sunday when missing; monday, saturday, or locale for the first weekday of
// the environment's locale) and `localnames` (false when missing: English
// names and m/d/yyyy dates). The locale is asked of ICU once and kept until
// the environment names another.
#include <string>
#include <string_view>

#include "store/date_entry.h"
#include "store/edate.h"
#include "store/locale_calendar.h"

namespace mobrin {

// The first day of the week, Sunday 0 .. Saturday 6. A value that names no
// week start writes one warning line and gives Sunday.
int week_start();

// The environment's locale when `localnames` is on, else null.
const LocaleCalendar* local_names_calendar();

// A date as the user reads it: the locale's short form with `localnames`,
// else `plain`.
std::string shown_date(const Edate& date, std::string plain);

// A date the user typed. With `localnames`: the locale's short form first
// (what shown_date writes reads back as the same day), then m/d/yyyy, then
// yyyy-mm-dd. Without: `plain` alone.
Parsed<Edate> parse_typed_date(std::string_view text, Parsed<Edate> (*plain)(std::string_view));

// The date forms a typed date may take, for a message: "dd.MM.yyyy,
// MM/DD/YYYY or YYYY-MM-DD" with `localnames`, else `plain`.
std::string typed_date_forms(std::string plain);

}  // namespace mobrin
