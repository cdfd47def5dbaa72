#pragma once
// The start-up error popup: the only report of a failure before the main
// window runs. Never returns; the process ends with exit status 1.
#include <string>

namespace mobrin {

// Writes `failure_report` (kind, message and where) to the error stream,
// shows an error popup "Mobrin: Startup Error" holding `message` over an
// iconified main window, waits for it to be dismissed and exits with 1.
// Without a display the message goes to the error stream instead.
[[noreturn]] void startuperror(const std::string& message, const std::string& failure_report);

}  // namespace mobrin
