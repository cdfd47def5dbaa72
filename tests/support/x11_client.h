#pragma once
// A plain X client for tests that drive another process's windows: find a
// top-level window by its title and ask it to close the way a window
// manager's close button does (a WM_DELETE_WINDOW message).
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace testsupport {

// Runs `xdotool` with `args` (split by the shell); true when it succeeded.
bool xdotool(const std::string& args);

class X11Client {
 public:
  // Opens `display_name` (default $DISPLAY); throws std::runtime_error when
  // it cannot.
  explicit X11Client(const char* display_name = nullptr);
  ~X11Client();
  X11Client(const X11Client&) = delete;
  X11Client& operator=(const X11Client&) = delete;

  // Windows anywhere under the root whose WM_NAME is exactly `title`.
  std::vector<unsigned long> find_windows(const std::string& title);
  // Polls for such a window for up to `timeout_ms`; 0 when none appeared.
  unsigned long wait_for_window(const std::string& title, int timeout_ms);
  // True when `window` carries the property `name` (e.g. "_NET_WM_ICON").
  bool has_property(unsigned long window, const std::string& name);
  // The instance and class names of WM_CLASS; empty strings when unset.
  std::pair<std::string, std::string> wm_class(unsigned long window);
  // The widths of the square images in _NET_WM_ICON, in the order given.
  std::vector<long> icon_sizes(unsigned long window);
  // The child windows of `window`, bottom of the stacking order first.
  std::vector<unsigned long> children(unsigned long window);
  // Width and height of `window`; {0, 0} when it does not exist.
  std::pair<int, int> size(unsigned long window);
  // The top-left corner of `window` on the screen (root coordinates).
  std::pair<int, int> origin(unsigned long window);
  // Replaces the X resources (RESOURCE_MANAGER of the root window) with
  // `text`, as xrdb does; clients opened afterwards read them.
  void set_resources(const std::string& text);
  // The height in pixels of `window` once it is mapped (waits up to
  // `timeout_ms`; 0 when it never was), and of the screen.
  int mapped_height(unsigned long window, int timeout_ms);
  int screen_height();
  // Runs `xdotool` with `args` on this client's display; true when it
  // succeeded.
  bool xdotool(const std::string& args) const;
  // Sends WM_PROTOCOLS / WM_DELETE_WINDOW to `window`.
  void send_delete_window(unsigned long window);
  // Waits for a window titled `title`, focuses it and presses `key` there
  // (xdotool key names: "Return", "Escape", "Tab"...). False when no such
  // window appeared in time or the key could not be sent.
  bool press_key_in(const std::string& title, const std::string& key, int timeout_ms);

 private:
  _XDisplay* display_ = nullptr;
  std::string display_name_;  // empty: $DISPLAY
};

}  // namespace testsupport
