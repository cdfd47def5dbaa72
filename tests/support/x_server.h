#pragma once
// A private Xvfb for tests that need a display of their own, such as one of
// a chosen density; stopped on destruction.
#include <sys/types.h>

#include <string>

struct _XDisplay;

namespace testsupport {

class PrivateXServer {
 public:
  // Starts Xvfb on the first free display number from 150 up, with a
  // 1920x1080 screen of `dpi` dots per inch. Throws std::runtime_error when
  // no server came up.
  explicit PrivateXServer(int dpi);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // The display name, e.g. ":150".
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  // A connection held open for the server's life: when its last client
  // leaves, Xvfb resets, refusing connections for a moment and dropping
  // the resources set on its root window.
  _XDisplay* keep_ = nullptr;
};

}  // namespace testsupport
