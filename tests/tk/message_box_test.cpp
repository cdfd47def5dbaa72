// A message box taller than the screen hides its buttons: a long message is
// cut, by its wrapped lines, to what fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gui/tk/message_box.h"

namespace {

std::size_t count(const std::string& s, char c) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), c)); }

TEST(FitMessage, CutsByWrappedLinesOnCharacterBoundaries) {
  const std::string head = "Error while loading configs file.\n\nThe error was:\n\n";
  // Fits: unchanged, short lines and empty ones included.
  EXPECT_EQ(tk::fit_message(head + "kind: message", 40, 30), head + "kind: message");
  EXPECT_EQ(tk::fit_message("", 40, 30), "");

  // One line of 20,000 characters wraps into 500 lines at 40 per line.
  const std::string fitted = tk::fit_message(head + std::string(20000, '9'), 40, 30);
  EXPECT_EQ(fitted.rfind(head, 0), 0u);
  EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
  // The head takes 4 lines; 26 lines of 40 remain, "..." included.
  EXPECT_EQ(fitted.size(), head.size() + 26 * 40);

  // Many short lines: the first 10 stay, then "...".
  std::string many;
  for (int i = 0; i < 100; ++i) many += "line\n";
  const std::string cut = tk::fit_message(many, 40, 10);
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "line\n";
  EXPECT_EQ(cut, ten + "...");

  // A cut never splits a character: 3-byte characters, 10 to a line.
  const std::string check_marks = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "\xE2\x9C\x93";
    return s;
  }();
  const std::string marks = tk::fit_message(check_marks, 10, 2);
  EXPECT_EQ(marks, check_marks.substr(0, 17 * 3) + "...");
  EXPECT_EQ(count(marks, '\n'), 0u);
}

}  // namespace
