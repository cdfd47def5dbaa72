/*
 * Runs one D-Bus session bus for the whole test process and, for each NotificationDaemonDouble, a
 * python3-dbusmock daemon meant for that bus. The constructor brings up the bus first, because the
 * dbus-send polls reach it through DBUS_SESSION_BUS_ADDRESS. Both starting and stopping a double
 * poll NameHasOwner, so it is the ownership of the service name, not the process alone, that
 * decides when a double counts as up or gone.
 */
#include "support/session_bus.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/files.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Only what the tests need: no service files, so nothing is started on
// demand and a missing daemon is simply not there.
const char* BUS_CONFIG =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>\n"
    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";

// Stays at -1 until a bus is up. A positive value makes later calls of use_private_session_bus
// return at once and tells stop_bus which process to end.
pid_t bus_pid = -1;

void stop_bus() {
  if (bus_pid > 0) kill(bus_pid, SIGTERM);
}

int run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

void use_private_session_bus() {
  if (bus_pid > 0) return;
  // Static, so the folder outlives this call. It is built before stop_bus is registered with
  // atexit, and exit handlers run in reverse order, so it is destroyed only after stop_bus has
  // run.
  static TempDir dir;
  const fs::path config = dir.path() / "bus.conf";
  std::ofstream(config) << BUS_CONFIG;
  const std::string command =
      "dbus-daemon --config-file=" + config.string() + " --fork --print-address=1 --print-pid=1";
  FILE* out = popen(command.c_str(), "r");
  if (!out) throw std::runtime_error("cannot start dbus-daemon");
  char address[512] = {}, pid[64] = {};
  // Both --print-address and --print-pid name descriptor 1, so the two values share the pipe, one
  // per line, the address first.
  const bool read = std::fgets(address, sizeof address, out) && std::fgets(pid, sizeof pid, out);
  pclose(out);
  if (!read) throw std::runtime_error("dbus-daemon printed no address");
  // fgets keeps the line end, which must not become part of the address.
  std::string a = address;
  while (!a.empty() && (a.back() == '\n' || a.back() == '\r')) a.pop_back();
  setenv("DBUS_SESSION_BUS_ADDRESS", a.c_str(), 1);
  bus_pid = static_cast<pid_t>(std::atol(pid));
  std::atexit(stop_bus);
}

NotificationDaemonDouble::NotificationDaemonDouble() {
  use_private_session_bus();
  daemon_ = std::make_unique<ProgramRun>(
      "/usr/bin/python3", dir_.path(), dir_.path(), std::vector<std::string>{},
      std::vector<std::string>{"-m", "dbusmock", "--template", "notification_daemon", "--parameters",
                               "{\"capabilities\": \"body actions\"}", "--logfile",
                               (dir_.path() / "daemon.log").string()});
  // A hundred tries with 100 ms between them make about ten seconds, plus the time the dbus-send
  // calls take.
  for (int i = 0; i < 100; ++i) {
    // The status of a pipeline is that of its last command, so 0 means grep found the wanted
    // answer; a failing dbus-send simply counts as "not yet".
    if (run("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
            "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null "
            "| grep -q 'boolean true'") == 0)
      return;
    // A daemon that has already ended will never take the name, so the wait stops early and its
    // error output goes into the exception.
    if (!daemon_->running()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error("the notification daemon double did not start: " + daemon_->err());
}

NotificationDaemonDouble::~NotificationDaemonDouble() {
  if (daemon_ && daemon_->running()) {
    kill(daemon_->pid(), SIGTERM);
    daemon_->wait_exit(5000);
  }
  // Its name is gone before the next test asks for a service.
  for (int i = 0; i < 50; ++i) {
    if (run("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
            "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null "
            "| grep -q 'boolean false'") == 0)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string NotificationDaemonDouble::log() const { return slurp(dir_.path() / "daemon.log"); }

// Runs a small Python script as a separate client of the bus. The id and the action reach it as
// arguments, not as part of its source, so they need no Python quoting.
void NotificationDaemonDouble::invoke_action(unsigned id, const std::string& action) const {
  // The double's Mock interface emits the daemon's own signal.
  const std::string script =
      "import dbus, sys\n"
      "bus = dbus.SessionBus()\n"
      "mock = bus.get_object('org.freedesktop.Notifications', '/org/freedesktop/Notifications')\n"
      "mock.EmitSignal('org.freedesktop.Notifications', 'ActionInvoked', 'us',\n"
      "                [dbus.UInt32(int(sys.argv[1])), sys.argv[2]],\n"
      "                dbus_interface='org.freedesktop.DBus.Mock')\n";
  const fs::path file = dir_.path() / "invoke.py";
  std::ofstream(file) << script;
  fs::create_directories(dir_.path() / "emit");
  ProgramRun emit("/usr/bin/python3", dir_.path(), dir_.path() / "emit", {},
                  {file.string(), std::to_string(id), action});
  const std::optional<int> status = emit.wait_exit(10000);
  // An empty optional also differs from 0, so an emitter without an exit status throws as well.
  if (status != 0) throw std::runtime_error("emitting ActionInvoked failed: " + emit.err());
}

}  // namespace testsupport
