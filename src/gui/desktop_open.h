#pragma once
// Opening a file or address with the desktop's opener (xdg-open on Linux,
// open on macOS), never through a shell: the target is one argument of the
// opener, whatever it holds. The opener runs detached from us; its outcome
// arrives later through the Tk event loop.
#include <functional>
#include <string>

namespace mobrin {

// Starts the opener on `target` and returns at once. `done` runs once, from
// the event loop, with true when the opener exited with status 0, false
// when it could not be started, failed, or was killed.
void open_with_desktop(const std::string& target, std::function<void(bool opened)> done);

}  // namespace mobrin
