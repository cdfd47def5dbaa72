/*
 * Builds iCalendar text by joining strings: calendar() wraps a run of event() blocks, and
 * replaced() can turn such text into a changed version.
 */
#include "merge_texts.h"

#include <gtest/gtest.h>

namespace mergetext {

std::string event(int n, const std::string& summary, int day) {
  if (day == 0) day = n % 28 + 1;
  std::string text = "BEGIN:VEVENT\r\nUID:ev" + std::to_string(n) + "\r\nDTSTART;VALUE=DATE:202401" +
                     (day < 10 ? "0" : "") + std::to_string(day) + "\r\nSUMMARY:" +
                     (summary.empty() ? "event " + std::to_string(n) : summary) + "\r\n";
  // Unfolding drops the line break and one space; the second space keeps "some point" two words.
  if (n % 3 == 0) text += "DESCRIPTION:a long description that the writer folded at some\r\n  point\r\n";
  if (n % 4 == 0) text += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
  return text + "END:VEVENT\r\n";
}

std::string calendar(int count, const std::string& head, int days) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + head;
  // With days = 5, event 7 falls on the 3rd; days must not be 0.
  for (int i = 0; i < count; ++i) text += event(i, "", i % days + 1);
  return text + "END:VCALENDAR\r\n";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // EXPECT_NE doesn't stop the test, and replace() at npos would throw.
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace mergetext
