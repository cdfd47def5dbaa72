#pragma once
// A private session D-Bus for tests of desktop notifications, and
// python3-dbusmock's notification daemon on it. The bus lives as long as
// the test process (GLib ends a process whose session bus goes away), so
// it is started once and stopped at exit; each test starts and stops its
// own daemon double, and without one no notification service answers.
#include <filesystem>
#include <memory>
#include <string>

#include "support/program_run.h"

namespace testsupport {

// Starts the bus once and points DBUS_SESSION_BUS_ADDRESS at it. Throws
// std::runtime_error when dbus-daemon cannot be started.
void use_private_session_bus();

class NotificationDaemonDouble {
 public:
  // Starts the daemon double (with the "actions" capability) on the
  // private bus and waits, up to ten seconds, until it owns its name.
  NotificationDaemonDouble();
  ~NotificationDaemonDouble();
  NotificationDaemonDouble(const NotificationDaemonDouble&) = delete;
  NotificationDaemonDouble& operator=(const NotificationDaemonDouble&) = delete;

  // The double's log: one line per method called (Notify with its words).
  std::string log() const;
  // The notification `id` answers with action `action` ("dismiss", ...),
  // as a person clicking its button would.
  void invoke_action(unsigned id, const std::string& action) const;

 private:
  TempDir dir_;
  std::unique_ptr<ProgramRun> daemon_;
};

}  // namespace testsupport
