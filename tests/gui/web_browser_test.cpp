// The web browser is started without a shell: the address reaches the
// launcher as one argument, whatever it holds.
#include "gui/web_browser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

TEST(WebBrowser, HelpAddressIsTheSecureUserGuide) {
  const std::string& url = mobrin::HELPFILE();
  EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  const std::string path = "/mobrin-products/unzipped/UserGuide.html";
  ASSERT_GT(url.size(), path.size() + 8);
  EXPECT_EQ(url.substr(url.size() - path.size()), path);
  EXPECT_EQ(url.find('/', 8), url.size() - path.size()) << url;  // a host, then the path
}

TEST(WebBrowser, AddressIsOneArgumentOfTheLauncher) {
  testsupport::TempDir tmp;
  const fs::path bin = tmp.path() / "bin";
  fs::create_directories(bin);
  // A stand-in launcher that records its arguments, one per line.
  {
    std::ofstream s(bin / "xdg-open");
    // The script prints the argument count, then each argument on its own line. It writes to
    // args.tmp and renames that to args, so the loop below, which waits for args to exist, cannot
    // read a half-written file.
    s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << (tmp.path() / "args.tmp").string()
      << "\"\nmv \"" << (tmp.path() / "args.tmp").string() << "\" \""
      << (tmp.path() / "args").string() << "\"\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);

  const fs::path touched = tmp.path() / "touched";
  // A shell would split this at the space, cut it at the & and run both touch commands, so the
  // file named by touched would appear.
  const std::string url = "https://example.org/a b?x=1&y=$(touch " + touched.string() +
                          ");`touch " + touched.string() + "` 'q' \"r\"";
  mobrin::open_web_browser(url);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(tmp.path() / "args") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  setenv("PATH", old_path.c_str(), 1);

  std::ifstream in(tmp.path() / "args");
  std::ostringstream got;
  got << in.rdbuf();
  // On a timeout args is missing, got stays empty and this fails.
  EXPECT_EQ(got.str(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(touched));
}

}  // namespace
