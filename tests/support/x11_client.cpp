/*
 * Inspects and drives other programs' windows, using Xlib for queries and messages and the xdotool
 * program for input. The search by title walks the whole window tree from the root, and the
 * waiting methods repeat their query every 50 ms until a deadline. An error handler that does
 * nothing covers windows that vanish in between, so a failed query shows in its return value
 * instead of ending the process. Xlib has one such handler per process, so it applies to other
 * connections of the process too.
 */
#include "support/x11_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

// Goes depth first and adds a window before its descendants, so an outer window comes ahead of an
// inner one with the same title.
void collect(Display* d, Window w, const std::string& title, std::vector<unsigned long>& out) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    if (title == name) out.push_back(w);
    XFree(name);
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // A window that is gone by now has no tree to query; only its branch is skipped.
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) collect(d, children[i], title, out);
  if (children) XFree(children);
}

// A window may vanish between the query and the fetch: ignore that.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// A null name makes XOpenDisplay use $DISPLAY and is kept as an empty string, which the xdotool
// method reads as "leave the environment's display".
X11Client::X11Client(const char* display_name) : display_name_(display_name ? display_name : "") {
  display_ = XOpenDisplay(display_name);
  if (!display_) throw std::runtime_error("cannot open the X display");
  XSetErrorHandler(ignore_errors);
}

X11Client::~X11Client() {
  if (display_) XCloseDisplay(display_);
}

std::vector<unsigned long> X11Client::find_windows(const std::string& title) {
  std::vector<unsigned long> out;
  XSync(display_, False);
  collect(display_, DefaultRootWindow(display_), title, out);
  return out;
}

unsigned long X11Client::wait_for_window(const std::string& title, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The test comes last, so even a timeout of 0 searches once.
  do {
    const auto found = find_windows(title);
    if (!found.empty()) return found.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return 0;
}

bool X11Client::has_property(unsigned long window, const std::string& name) {
  const Atom atom = XInternAtom(display_, name.c_str(), True);
  // With True, XInternAtom does not create the atom; a name the server does not know cannot be a
  // property of any window.
  if (atom == None) return false;
  int count = 0;
  Atom* props = XListProperties(display_, window, &count);
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || props[i] == atom;
  if (props) XFree(props);
  return found;
}

std::pair<std::string, std::string> X11Client::wm_class(unsigned long window) {
  XClassHint hint{};
  if (!XGetClassHint(display_, window, &hint)) return {};
  std::pair<std::string, std::string> out{hint.res_name ? hint.res_name : "",
                                          hint.res_class ? hint.res_class : ""};
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return out;
}

std::vector<long> X11Client::icon_sizes(unsigned long window) {
  std::vector<long> sizes;
  const Atom atom = XInternAtom(display_, "_NET_WM_ICON", True);
  if (atom == None) return sizes;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so 1 << 24 allows up to 64 MiB of icon data.
  if (XGetWindowProperty(display_, window, atom, 0, 1 << 24, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) != Success || !data)
    return sizes;
  // Format-32 data comes as longs: width, height, then width * height pixels.
  const long* v = reinterpret_cast<const long*>(data);
  // Each step jumps over one image: a 16x16 and a 32x32 icon start at 0 and 258 (2 + 256), and the
  // next position, 1284, equals the count and ends the loop. The condition makes sure both header
  // values are there before they are read.
  for (unsigned long at = 0; at + 2 <= count;) {
    const unsigned long w = static_cast<unsigned long>(v[at]), h = static_cast<unsigned long>(v[at + 1]);
    sizes.push_back(v[at]);
    at += 2 + w * h;
  }
  XFree(data);
  return sizes;
}

std::vector<unsigned long> X11Client::children(unsigned long window) {
  Window root = 0, parent = 0;
  Window* list = nullptr;
  unsigned int count = 0;
  std::vector<unsigned long> out;
  if (!XQueryTree(display_, window, &root, &parent, &list, &count)) return out;
  out.assign(list, list + count);
  if (list) XFree(list);
  return out;
}

std::pair<int, int> X11Client::size(unsigned long window) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display_, window, &a)) return {0, 0};
  return {a.width, a.height};
}

std::pair<int, int> X11Client::origin(unsigned long window) {
  int x = 0, y = 0;
  Window child = 0;
  // Translates the window's own corner to root coordinates, which also holds for a nested window,
  // whose attributes give a position relative to its parent only.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y};
}

void X11Client::set_resources(const std::string& text) {
  XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
  // Waits until the server has handled the change, so that a client opened next finds the new
  // resources.
  XSync(display_, False);
}

int X11Client::mapped_height(unsigned long window, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    XWindowAttributes a{};
    XSync(display_, False);
    // IsViewable also requires every ancestor to be mapped, not just the window itself.
    if (XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable) {
      // Let the window settle on its requested size.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // Measured again because the size may have changed during the pause; if the window has
      // vanished meanwhile, polling goes on.
      if (XGetWindowAttributes(display_, window, &a)) return a.height;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return 0;
}

int X11Client::screen_height() { return DisplayHeight(display_, DefaultScreen(display_)); }

void X11Client::send_delete_window(unsigned long window) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &ev);
  // No reply is awaited here, so without the flush the message could stay in Xlib's output buffer.
  XFlush(display_);
}

// xdotool reads the text to type in the locale's encoding: the UTF-8 one is
// named, so non-ASCII keys type the same whatever locale the tests run in.
bool xdotool(const std::string& args) {
  return std::system(("LC_ALL=C.UTF-8 xdotool " + args).c_str()) == 0;
}

bool X11Client::xdotool(const std::string& args) const {
  // The namespace must be named: a plain xdotool(args) would call this method again without end.
  if (display_name_.empty()) return testsupport::xdotool(args);
  // The display name is a test's own (":150" and up).
  return std::system(("DISPLAY=" + display_name_ + " LC_ALL=C.UTF-8 xdotool " + args).c_str()) == 0;
}

bool X11Client::press_key_in(const std::string& title, const std::string& key, int timeout_ms) {
  // The timeout bounds each of the two waits separately, so the call may take about twice as long
  // in all.
  const unsigned long w = wait_for_window(title, timeout_ms);
  // A window is named before it is mapped, and Tk gives the focus to its
  // button only once it shows: a key pressed earlier is lost (seen on a
  // busy machine).
  if (!w || mapped_height(w, timeout_ms) <= 0) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return xdotool("windowfocus --sync " + std::to_string(w) + " key --clearmodifiers " + key);
}

}  // namespace testsupport
