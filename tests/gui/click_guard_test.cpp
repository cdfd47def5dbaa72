// Clicks that do nothing (black cells), clicks dropped while a dialog runs,
// and a dialog that fails without leaving later clicks dropped.
#include <gtest/gtest.h>

#include "click_flows.h"

namespace clickflows {
namespace {

class Guard : public ClickFlows {};

TEST_P(Guard, ActionClickOnABlackCellOnlyTraces) {
  auto main = window_on("3/1/2025");  // March 2025 starts on a Saturday: cells 0-5 are black
  const std::string shaded = main->prior_shaded_day;
  V lines = stdout_lines([&] {
    act_on(main->daywidgets[2].frame);
    act_on(main->daywidgets[3].label);
  });
  EXPECT_EQ(lines, (V{"Got Day LeftClick 2", "Got DayNum LeftClick 3"}));
  EXPECT_TRUE(testsupport::all_toplevels().empty());
  EXPECT_EQ(main->prior_shaded_day, shaded);
  EXPECT_FALSE(mobrin::modal_dialog_open);
  // A later click on a day of the month works.
  when_dialog(CREATE, [](const std::string& d) { press(d, "Cancel"); });
  lines = stdout_lines([&] { act_on(frame_of(main, 3)); });
  EXPECT_EQ(lines, V{"Got Day LeftClick " + std::to_string(main->viewdate.day_to_index(3))});
  EXPECT_FALSE(mobrin::modal_dialog_open);
}

TEST_P(Guard, ClicksReachingAWindowWhileADialogRunsAreDropped) {
  auto main = window_on("3/1/2025");
  auto clone = window_on("3/1/2025", true);
  when_dialog(CREATE, [&](const std::string& d) {
    run_binding(frame_of(clone, 20), action_sequence(), frame_of(clone, 20));
    run_binding(label_of(main, 12), action_sequence(), label_of(main, 12));
    const std::string e = entry_of(clone, standup);
    run_binding(entry_tag(e), action_sequence(), e);
    run_binding(entry_tag(e), "<Button-3>", e);
    EXPECT_EQ(testsupport::find_toplevel(EDIT), "");
    press(d, "Cancel");
  });
  const V lines = stdout_lines([&] { act_on(frame_of(main, 20)); });
  const std::string cell = std::to_string(main->viewdate.day_to_index(20));
  EXPECT_EQ(lines, (V{"Got Day LeftClick " + cell, "Spurious Day LeftClick",
                      "Spurious DayNum LeftClick", "Spurious Event LeftClick",
                      "Spurious Event RightClick"}));
  EXPECT_FALSE(mobrin::modal_dialog_open);
}

TEST_P(Guard, ADialogThatFailsLeavesLaterClicksWorking) {
  auto main = window_on("3/1/2025");
  tk::Interp& in = tk::Interp::current();
  // The description's text widget cannot be made: the Create dialog fails
  // half-way through its construction.
  in.call({"rename", "text", "mobrin_test_real_text"});
  in.call({"proc", "text", "args", "error {no text widgets today}"});
  stdout_lines([&] { act_on(frame_of(main, 20)); });
  in.call({"rename", "text", ""});
  in.call({"rename", "mobrin_test_real_text", "text"});
  ASSERT_EQ(callback_errors.size(), 1u);
  EXPECT_NE(callback_errors[0].find("no text widgets today"), std::string::npos);
  EXPECT_FALSE(mobrin::modal_dialog_open);
  EXPECT_TRUE(testsupport::all_toplevels().empty());  // the half-built dialog is gone
  EXPECT_EQ(in.call({"grab", "current"}), "");

  when_dialog(CREATE, [](const std::string& d) {
    set_text(summary_of(d), "after the failure");
    press(d, "Create");
  });
  stdout_lines([&] { act_on(frame_of(main, 20)); });
  EXPECT_EQ(texts(main, 20), V{"after the failure"});
  EXPECT_FALSE(mobrin::modal_dialog_open);
}

INSTANTIATE_TEST_SUITE_P(BothStyles, Guard, ::testing::Values("mouse", "touch"));

}  // namespace
}  // namespace clickflows
