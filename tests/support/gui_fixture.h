#pragma once
// Helpers for month-window tests against the real Tk (under Xvfb): a
// fixture with complete settings and empty tables, events put straight into
// the events table, captured console lines and answered message boxes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/value.h"
#include "gui/tk/interp.h"
#include "store/edate.h"
#include "store/event_data.h"

namespace testsupport {

// Every setting the month window reads, with plain working values.
mobrin::Value::Mapping month_settings();
// Replaces Configs by `base` with `changes` applied (an empty Value in
// `changes` removes the setting, so reading it warns).
void use_settings(mobrin::Value::Mapping changes, mobrin::Value::Mapping base = month_settings());

// Files a record under `date` in EventsTable with its event component in
// calendar `calendar` (made when new), as a load would.
mobrin::EventDataPtr put_event(const mobrin::Edate& date, const std::string& calendar,
                               const std::string& summary, const std::string& category = "",
                               const std::string& uid = "");

// Today's local date as "m/d/yyyy" without leading zeros.
std::string today_mdy();

// Runs `f` with standard output captured; returns its lines (none when
// called inside another capture, which then gets them).
std::vector<std::string> stdout_lines(const std::function<void()>& f);

// A message box as a test saw it before answering it.
struct SeenBox {
  std::string title;
  std::string message;
};

// Answers the next message boxes of `parent`, one button per box in order
// ("yes", "no", "ok", "cancel"); schedule before the call that opens them.
// Each box's title and text are appended to *seen as it is answered.
void answer_message_boxes(const std::string& parent, std::vector<std::string> buttons,
                          std::shared_ptr<std::vector<SeenBox>> seen);

// The widgets a fill made for events, in packing order, for one day frame.
std::vector<std::string> entries_in(const std::string& dayframe);
std::string entry_text(const std::string& entry);
std::string option(const std::string& widget, const std::string& name);
// Tk's canonical form of a colour ("white" -> "#ffffff"), for comparisons.
std::string rgb(const std::string& colour);

// Fresh settings, empty tables and platform flags of Linux for each test;
// every month window is closed and every child of "." destroyed afterwards.
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  tk::Interp& in();
};

}  // namespace testsupport
