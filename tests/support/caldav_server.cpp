/*
 * Runs child programs under time limits and, on top of that, keeps a Radicale server running for
 * the life of one object. A child is started by fork and exec in its own process group, polled
 * until it ends, and stopped by signalling that group. The constructor writes the user file and
 * configuration before starting the server, then waits until the port takes connections. HTTP
 * requests go through a short Python script run as one more child, while stored items and the log
 * are read straight from the server's folder.
 */
#include "support/caldav_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/files.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// A port the kernel hands out for loopback and that is free right now.
int free_port() {
  // Port 0 in the zeroed address makes the kernel choose one, and getsockname reads it back in
  // network byte order. The socket is closed before returning so that the server can bind the port
  // itself.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) throw std::runtime_error("socket failed");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  if (!port) throw std::runtime_error("no free port");
  return port;
}

// A completed TCP connection is all that is checked; no HTTP is spoken.
bool accepts_connections(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// Starts argv in a new process group reading `input` (a file; empty: none),
// with stdout and stderr going to `log`.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& log,
            const fs::path& input = "/dev/null") {
  // execvp takes mutable, null-terminated strings, so cargv points into this copy, which has to
  // outlive it. The strings are built before the fork, leaving the child only plain system calls
  // until exec.
  std::vector<std::string> words = argv;
  std::vector<char*> cargv;
  for (auto& w : words) cargv.push_back(w.data());
  cargv.push_back(nullptr);
  const std::string log_path = log.string(), input_path = input.string();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setpgid(0, 0);
    const int fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int in = open(input_path.c_str(), O_RDONLY);
    // Standard output and error share one descriptor, so their text lands in the log in the order
    // written. _exit skips the exit handlers and buffers inherited from the parent: 126 when the
    // redirection fails, 127 when the program cannot be run.
    if (fd < 0 || in < 0 || dup2(in, 0) < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(126);
    execvp(cargv[0], cargv.data());
    _exit(127);
  }
  // Set in parent and child alike, so the group exists whichever of them runs first; stop_group
  // signals -pid and needs it.
  setpgid(pid, pid);
  return pid;
}

// Waits up to `timeout_ms` for `pid`; its exit status, or -1 on time-out.
int wait_for(pid_t pid, int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int st = 0;
    // Checked before the clock, so a time-out of 0 still makes one attempt. A child ended by
    // SIGKILL (9) gives 128 + 9 = 137.
    if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (Clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Asks with SIGTERM and, after five seconds without an exit, sends SIGKILL. The negative pid
// addresses the group, so helpers the program started in it get the signal too.
void stop_group(pid_t pid) {
  kill(-pid, SIGTERM);
  if (wait_for(pid, 5000) == -1) {
    kill(-pid, SIGKILL);
    wait_for(pid, 5000);
  }
}

// One HTTP request with basic authentication; prints the status code. The
// values come in as arguments, never as script text.
constexpr const char* HTTP_REQUEST = R"(import sys, urllib.request, base64
url, method, user, password, body = sys.argv[1:6]
req = urllib.request.Request(url, data=body.encode() or None, method=method)
req.add_header("Authorization", "Basic " + base64.b64encode((user + ":" + password).encode()).decode())
req.add_header("Content-Type", "application/xml; charset=utf-8")
req.add_header("Depth", "0")
try:
    print(urllib.request.urlopen(req, timeout=20).status)
except urllib.error.HTTPError as e:
    print(e.code)
)";

constexpr const char* MKCOL_BODY =
    R"(<?xml version="1.0" encoding="utf-8"?>
<D:mkcol xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:set><D:prop>
<D:resourcetype><D:collection/><C:calendar/></D:resourcetype>
<D:displayname>Work</D:displayname></D:prop></D:set></D:mkcol>)";

int http_status(const std::string& url, const std::string& method, const std::string& user,
                const std::string& password, const std::string& body) {
  const CommandResult r =
      run_command({"/usr/bin/python3", "-c", HTTP_REQUEST, url, method, user, password, body}, 30000);
  // The script prints error statuses such as 401 as normal results, so a nonzero exit means that
  // no status was obtained, for example on a refused connection. std::stoi stops at the newline
  // after the digits.
  if (r.status != 0) throw std::runtime_error("HTTP request failed: " + r.output);
  return std::stoi(r.output);
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv, int timeout_ms,
                          const std::string& input) {
  char tmpl[] = "/tmp/mobrin-cmd-XXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  const fs::path log = tmpl;
  const fs::path in = log.string() + ".in";
  spit(in, input);
  CommandResult result;
  const pid_t pid = spawn(argv, log, in);
  result.status = wait_for(pid, timeout_ms);
  // The status stays -1 after the stop, and what the command wrote up to then is still returned as
  // output.
  if (result.status == -1) stop_group(pid);
  result.output = slurp(log);
  fs::remove(log);
  fs::remove(in);
  return result;
}

CalDavServer::CalDavServer(const fs::path& dir, const std::string& user,
                           const std::string& password)
    : dir_(dir), user_(user) {
  fs::create_directories(dir_ / "collections");
  // -c creates the file and -B hashes with bcrypt, matching htpasswd_encryption in the
  // configuration below.
  const CommandResult users =
      run_command({"htpasswd", "-B", "-b", "-c", (dir_ / "users").string(), user, password}, 30000);
  if (users.status != 0) throw std::runtime_error("htpasswd failed: " + users.output);
  port_ = free_port();
  spit(dir_ / "config", "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) +
                            "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " +
                            (dir_ / "users").string() +
                            "\nhtpasswd_encryption = bcrypt\n[storage]\nfilesystem_folder = " +
                            (dir_ / "collections").string() + "\n[logging]\nlevel = info\n");
  pid_ = spawn({"radicale", "--config", (dir_ / "config").string()}, dir_ / "server.log");
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (!accepts_connections(port_)) {
    // A wait of 0 gives something other than -1 once the server has exited, which ends the loop
    // before the 30 seconds are used up. The destructor does not run for a constructor that
    // throws, so the stop has to happen here.
    if (Clock::now() >= end || wait_for(pid_, 0) != -1) {
      stop_group(pid_);
      pid_ = -1;
      throw std::runtime_error("the CalDAV server did not start: " + log());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

CalDavServer::~CalDavServer() {
  if (pid_ > 0) stop_group(pid_);
}

std::string CalDavServer::calendar_url(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + user_ + "/" + name + "/";
}

int CalDavServer::make_calendar(const std::string& name, const std::string& password) const {
  return http_status(calendar_url(name), "MKCOL", user_, password, MKCOL_BODY);
}

int CalDavServer::probe(const std::string& password) const {
  return http_status("http://127.0.0.1:" + std::to_string(port_) + "/" + user_ + "/", "PROPFIND",
                     user_, password, "");
}

std::vector<std::string> CalDavServer::items(const std::string& name) const {
  std::vector<std::string> out;
  const fs::path folder = dir_ / "collections" / "collection-root" / user_ / name;
  std::vector<fs::path> files;
  // Directory order is unspecified, so the paths are sorted to give a stable order. A collection
  // folder that does not exist makes the iterator throw.
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".ics") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) out.push_back(slurp(f));
  return out;
}

std::string CalDavServer::log() const {
  std::error_code ec;
  return fs::exists(dir_ / "server.log", ec) ? slurp(dir_ / "server.log") : "";
}

}  // namespace testsupport
