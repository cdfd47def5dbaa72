/*
 * Orders matches and words them for display, apart from any window. The two list-line functions
 * share month_abbr for the English month, while the go-to text uses month numbers and so does not
 * depend on a language. The sort works in place; the other functions return new strings.
 */
#include "find/match_texts.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "store/view_notices.h"

namespace mobrin {
namespace {

// English whatever the system's language.
const char* const MONTH_ABBRS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char* month_abbr(int month) {
  return month >= 1 && month <= 12 ? MONTH_ABBRS[month - 1] : "???";
}

}  // namespace

void sort_newest_first(std::vector<FindMatch>& matches) {
  std::stable_sort(matches.begin(), matches.end(), [](const FindMatch& a, const FindMatch& b) {
    // The first field that differs decides, so 2026-1-5 comes before 2025-12-31. The comparison
    // has to stay strict, as std::stable_sort requires; with >= equal matches would break it.
    return std::tie(a.year, a.month, a.day, a.calendar) > std::tie(b.year, b.month, b.day, b.calendar);
  });
}

std::string match_list_line(const FindMatch& match) {
  // With 32-bit numbers the longest text is 11 + 1 + 3 + 1 + 11 characters and the final null, 28
  // bytes.
  char date[48];
  std::snprintf(date, sizeof date, "%4d-%s-%02d", match.year, month_abbr(match.month), match.day);
  return std::string(date) + " (" + match.calendar + ")";
}

std::string match_summary_line(const FindMatch& match, const LocaleCalendar* local) {
  std::string month = month_abbr(match.month);
  if (local && match.month >= 1 && match.month <= 12) {
    const std::string& name = local->short_month_names()[static_cast<std::size_t>(match.month - 1)];
    // An empty name from the locale keeps the English abbreviation set above.
    if (!name.empty()) month = name;
  }
  char year[16], day[16];
  std::snprintf(year, sizeof year, "%4d", match.year);
  std::snprintf(day, sizeof day, "%02d", match.day);
  std::string line = std::string(year) + "-" + month + "-" + day + "  ";
  const std::string summary = one_line_summary(match.summary);
  // The two trailing spaces belong to the summary, so a match without one shows no double gap
  // before the calendar.
  if (!summary.empty()) line += summary + "  ";
  return line + "(" + match.calendar + ")";
}

std::string match_goto_text(const FindMatch& match) {
  char text[48];
  std::snprintf(text, sizeof text, "%d/%d/%4d", match.month, match.day, match.year);
  return text;
}

std::string matches_header(std::size_t count, std::string_view text, std::string_view mode) {
  std::string header = std::to_string(count) + " match" + (count > 1 ? "es" : "");
  header += " for \"";
  header += text;
  header += "\" in ";
  header += mode;
  return header;
}

std::string no_matches_message(std::string_view text, std::string_view mode) {
  std::string message = "No matches found for \"";
  message += text;
  message += "\" in ";
  message += mode;
  message += ".";
  return message;
}

}  // namespace mobrin
