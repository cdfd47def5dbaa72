#pragma once
// One "computer" of a sync test: a folder holding a Mobrin install folder,
// the vdirsyncer configuration of the user guide (with this computer's
// paths, the test server's address and a password file in place of the
// guide's examples) and vdirsyncer's status folder.
#include <filesystem>
#include <string>

#include "support/caldav_server.h"

namespace testsupport {

// The configuration block of the user guide's sync chapter, exactly as it
// stands there; throws std::runtime_error when the guide has none.
std::string guide_sync_config(const std::filesystem::path& guide);

class SyncComputer {
 public:
  // Lays out `dir` with Calendars/ under install_dir() and writes the
  // guide's configuration for `calendar_file` (a name in Calendars/).
  SyncComputer(const std::filesystem::path& dir, const std::filesystem::path& guide,
               const std::string& calendar_url, const std::string& user,
               const std::string& password, const std::string& calendar_file);

  std::filesystem::path install_dir() const { return dir_ / "mobrin"; }
  std::filesystem::path calendar() const { return install_dir() / "Calendars" / calendar_file_; }
  std::filesystem::path config() const { return dir_ / "vdirsyncer.conf"; }

  // `vdirsyncer discover` (first time only) and `vdirsyncer sync`, bounded
  // in time; the result of the sync.
  CommandResult sync();

 private:
  std::filesystem::path dir_;
  std::string calendar_file_;
  bool discovered_ = false;
};

}  // namespace testsupport
