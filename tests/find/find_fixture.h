#pragma once
// Helpers for Find tests against the real Tk (under Xvfb): calendars
// written to a private folder and loaded by the store, the dialog settings,
// and readers for the Find windows and their lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/month_window.h"
#include "support/gui_fixture.h"

namespace findtest {

// One VEVENT of a test calendar (all-day, on yyyymmdd).
struct Ev {
  std::string date;  // "20250314"
  std::string summary;
  std::string description = "";
  std::string category = "";
};

// A month window fixture whose store holds calendars loaded from files.
class FindTest : public testsupport::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `name` into the calendars folder.
  void write_calendar(const std::string& name, const std::vector<Ev>& events);
  // Loads every calendar file of the folder into the store's tables.
  void load();
  // The main month window on Tk's ".".
  mobrin::MonthWindowPtr main_window();

  std::filesystem::path folder;
};

// Toplevel children of `parent` whose title is `title`, in creation order.
std::vector<std::string> windows_titled(const std::string& parent, const std::string& title);
// The lines of a listbox.
std::vector<std::string> listbox_lines(const std::string& listbox);
// Tcl commands made for callbacks that exist now.
std::size_t callback_commands();
// A click (or double click) of mouse button 1 at listbox line `index`.
void click_line(const std::string& listbox, int index, bool twice);

}  // namespace findtest
