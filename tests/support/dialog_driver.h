#pragma once
// Driving modal dialogs in tests against the real Tk: a handler that opens
// one blocks in its wait, so the test schedules, before the click, what a
// person would do once the dialog is on screen.
#include <functional>
#include <string>
#include <vector>

#include "gui/tk/interp.h"

namespace testsupport {

// Every toplevel under "." (depth first), "." itself excluded.
std::vector<std::string> all_toplevels();
// The first toplevel whose title is exactly `title`, or "".
std::string find_toplevel(const std::string& title);
// The first widget under `top` whose class is `widget_class` ("Button",
// "Menubutton", ...) and whose -text is `text` (any, when `text` is empty),
// or "".
std::string find_widget(const std::string& top, const std::string& widget_class,
                        const std::string& text);
std::string find_button(const std::string& top, const std::string& text);

// Runs `step` with the dialog's path as soon as a toplevel titled `title`
// exists and is viewable (polled every 20 ms for up to 30 s). When it never
// appears the test fails and the step is not run.
void when_dialog(const std::string& title, std::function<void(const std::string&)> step);
// Runs `step` once no toplevel titled `title` is left, then `step`.
void when_dialog_gone(const std::string& title, std::function<void()> step);

// The dialog's button labelled `text`, invoked (fails the test when absent).
void press(const std::string& dialog, const std::string& text);
// Replaces the whole text of an entry or text widget, as typing would.
void set_text(const std::string& widget, const std::string& text);
// The entries of a menu, by label, invoked as a pick.
void pick_menu(const std::string& menubutton, const std::string& label);

// After `ms`, fails the test and destroys every toplevel but month window
// clones: a dialog that a test forgot to close ends its wait instead of
// hanging the test.
void arm_dialog_watchdog(int ms = 120000);

// A double click on `widget` at (x, y): press, release, press, release.
void double_click(const std::string& widget, int x = 5, int y = 5);
// A single left click (press and release).
void left_click(const std::string& widget, int x = 5, int y = 5);
// A right click at the screen point (rootx, rooty).
void right_click(const std::string& widget, int rootx, int rooty, int x = 5, int y = 5);

}  // namespace testsupport
