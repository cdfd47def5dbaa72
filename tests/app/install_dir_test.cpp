// Finding the install folder from argv[0], and the macOS menu bar that
// must change nothing elsewhere.
#include "app/install_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "app/mac_menu.h"
#include "base/platform.h"
#include "support/program_run.h"
#include "support/tk_env.h"

namespace fs = std::filesystem;

namespace {

TEST(InstallDir, ArgvZeroIsMadeAbsoluteAgainstTheStartFolder) {
  const fs::path start = "/home/u/work";
  // The folder is what is left once the program's name is dropped: "../apps/mobrin/mobrin" joined
  // to /home/u/work has ".." cancel "work", leaving /home/u/apps/mobrin. An absolute argv[0]
  // ignores the start folder, but doubled slashes and "." still go.
  const std::vector<std::pair<std::string, fs::path>> cases = {
      {"/opt/mobrin/mobrin", "/opt/mobrin"},
      {"./mobrin", "/home/u/work"},
      {"inst/mobrin", "/home/u/work/inst"},
      {"../apps/mobrin/mobrin", "/home/u/apps/mobrin"},
      {"/opt//mobrin/./mobrin", "/opt/mobrin"},
  };
  for (const auto& [argv0, folder] : cases)
    EXPECT_EQ(mobrin::fetchMyInstallDir(mobrin::program_path(argv0, start)), folder) << argv0;
}

// A bare name means the shell found the program through PATH.
TEST(InstallDir, BareNameIsLookedUpInPath) {
  testsupport::TempDir tmp;
  const fs::path bin = tmp.path() / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "mobrin-probe") << "#!/bin/sh\n";
  // The stream creates the file without execute permission, which a program found through PATH
  // needs.
  fs::permissions(bin / "mobrin-probe", fs::perms::owner_all);
  // Copied into a string because the setenv below may invalidate the pointer getenv returned.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The missing folder comes first, so the lookup has to go on past an entry that does not exist.
  setenv("PATH", ("/nonexistent:" + bin.string() + ":" + old_path).c_str(), 1);
  EXPECT_EQ(mobrin::fetchMyInstallDir(mobrin::program_path("mobrin-probe", "/somewhere")), bin);
  // Not on PATH at all: the plain rule, against the start folder.
  EXPECT_EQ(mobrin::fetchMyInstallDir(mobrin::program_path("no-such-program-x", "/somewhere")),
            fs::path("/somewhere"));
  // A failed EXPECT does not leave the test, so later tests in this process get the old PATH back
  // either way.
  setenv("PATH", old_path.c_str(), 1);
}

TEST(InstallDir, SettingsAreReadFromTheInstallFolderOnLinux) {
  EXPECT_EQ(mobrin::settings_folder("/opt/mobrin", "/home/u"), fs::path("/opt/mobrin"));
}

TEST(AppleMenu, ChangesNothingOffMacOS) {
  tk::Interp& in = testsupport::tk_interp();
  mobrin::set_platform_flags();
  tk::CommandScope commands(in);
  // One counter serves all three callbacks, so zero at the end shows that none of them ran.
  int runs = 0;
  mobrin::fixAppleMenuBar(commands, ".", "Mobrin", [&] { ++runs; }, [&] { ++runs; },
                          [&] { ++runs; });
  EXPECT_EQ(in.call({".", "cget", "-menu"}), "");
  EXPECT_EQ(in.call({"winfo", "children", "."}), "");
  EXPECT_EQ(in.call({"info", "commands", "tk::mac::Quit"}), "");
  EXPECT_EQ(runs, 0);
}

}  // namespace
