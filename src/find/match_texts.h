#pragma once
// The texts the matches list is made of: the newest-first order, the list
// line and go-to text of one match, the header, and the no-match message.
#include <string>
#include <string_view>
#include <vector>

#include "find/event_search.h"
#include "store/locale_calendar.h"

namespace mobrin {

// Later dates first; on one date, calendar file names in descending
// character order. Matches of one date and calendar keep the order found.
void sort_newest_first(std::vector<FindMatch>& matches);

// " 812-Dec-31 (work.ics)": the year right-aligned in four places, the
// English month abbreviation, the two-digit day and the calendar.
std::string match_list_line(const FindMatch& match);
// "2026-Dec-24  Christmas party  (work.ics)": the same with the summary on
// one line, and the month named by `local` when given ("2026-Dez-24").
std::string match_summary_line(const FindMatch& match, const LocaleCalendar* local);
// "12/31/ 812": the form the GoTo date parser takes (four-place year).
std::string match_goto_text(const FindMatch& match);

// "1 match for \"text\" in All" / "3 matches for ...".
std::string matches_header(std::size_t count, std::string_view text, std::string_view mode);
// "No matches found for \"text\" in All."
std::string no_matches_message(std::string_view text, std::string_view mode);

}  // namespace mobrin
