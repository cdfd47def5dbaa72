#pragma once
// A real CalDAV server for sync tests: Radicale on 127.0.0.1 on a free port,
// with its storage and htpasswd (bcrypt) users in a folder of the test's.
// The destructor stops it, and every child started through run_command is
// bounded by its time limit, so a failing test leaves no process behind.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct CommandResult {
  int status = -1;     // exit status; 128 + signal; -1 when it timed out
  std::string output;  // standard output and error together
};

// Runs argv (argv[0] looked up on PATH) in its own process group with
// `timeout_ms` as the limit, `input` as its standard input; on time-out the
// whole group is killed.
CommandResult run_command(const std::vector<std::string>& argv, int timeout_ms,
                          const std::string& input = "");

class CalDavServer {
 public:
  // Starts the server with one user; throws std::runtime_error when it does
  // not answer within a bounded wait.
  CalDavServer(const std::filesystem::path& dir, const std::string& user,
               const std::string& password);
  ~CalDavServer();
  CalDavServer(const CalDavServer&) = delete;
  CalDavServer& operator=(const CalDavServer&) = delete;

  int port() const { return port_; }
  // The URL of the user's calendar collection `name` (ends in '/').
  std::string calendar_url(const std::string& name) const;
  // Creates that calendar collection (MKCOL with a calendar resource type).
  // Returns the HTTP status the server answered.
  int make_calendar(const std::string& name, const std::string& password) const;
  // The HTTP status of an authenticated PROPFIND on the user's home.
  int probe(const std::string& password) const;
  // The iCalendar texts the server stores in the collection, one per item.
  std::vector<std::string> items(const std::string& name) const;
  // Everything the server logged so far.
  std::string log() const;

 private:
  std::filesystem::path dir_;
  std::string user_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace testsupport
