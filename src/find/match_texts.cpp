#include "find/match_texts.h"

#include <algorithm>
#include <cstdio>
#include <functional>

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
  std::stable_sort(matches.begin(), matches.end(), std::greater<>());
}

std::string match_list_line(const FindMatch& match) {
  char date[48];
  std::snprintf(date, sizeof date, "%4d-%s-%02d", match.year, month_abbr(match.month), match.day);
  return std::string(date) + " (" + match.calendar + ")";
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
