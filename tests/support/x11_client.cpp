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

void collect(Display* d, Window w, const std::string& title, std::vector<unsigned long>& out) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    if (title == name) out.push_back(w);
    XFree(name);
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) collect(d, children[i], title, out);
  if (children) XFree(children);
}

// A window may vanish between the query and the fetch: ignore that.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

X11Client::X11Client() {
  display_ = XOpenDisplay(nullptr);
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
  do {
    const auto found = find_windows(title);
    if (!found.empty()) return found.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return 0;
}

bool X11Client::has_property(unsigned long window, const std::string& name) {
  const Atom atom = XInternAtom(display_, name.c_str(), True);
  if (atom == None) return false;
  int count = 0;
  Atom* props = XListProperties(display_, window, &count);
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || props[i] == atom;
  if (props) XFree(props);
  return found;
}

int X11Client::mapped_height(unsigned long window, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    XWindowAttributes a{};
    XSync(display_, False);
    if (XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable) {
      // Let the window settle on its requested size.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
  XSendEvent(display_, window, False, NoEventMask, &ev);
  XFlush(display_);
}

// xdotool reads the text to type in the locale's encoding: the UTF-8 one is
// named, so non-ASCII keys type the same whatever locale the tests run in.
bool xdotool(const std::string& args) {
  return std::system(("LC_ALL=C.UTF-8 xdotool " + args).c_str()) == 0;
}

bool X11Client::press_key_in(const std::string& title, const std::string& key, int timeout_ms) {
  const unsigned long w = wait_for_window(title, timeout_ms);
  if (!w) return false;
  return xdotool("windowfocus --sync " + std::to_string(w) + " key --clearmodifiers " + key);
}

}  // namespace testsupport
