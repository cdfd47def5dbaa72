// The first contact as a user makes it: scripts/install from the checkout
// into a new folder (as ./scripts/run does), the installed program started
// and closed, its window named and classed for the desktop, the menu entry
// valid, and a second install keeping the user's settings and calendars.
// Also ./scripts/run as the README gives it, and the command line of the
// installed program, which needs no display.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/install_script.h"
#include "support/program_run.h"
#include "support/program_windows.h"
#include "support/x11_client.h"

namespace fs = std::filesystem;
using testsupport::ProgramRun;
using testsupport::TempDir;
using testsupport::slurp;

namespace {

using testsupport::kProgramWaitMs;
using testsupport::kMainTitle;
using testsupport::kExitQuestionTitle;
constexpr int BUILD_MS = 25 * 60000;    // a release build from scratch on a small machine

// Every file under `dir` with its bytes.
std::map<fs::path, std::string> snapshot(const fs::path& dir) {
  std::map<fs::path, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir)] = slurp(e.path());
  return files;
}

// The output and exit status of `command` run by the shell.
std::pair<std::string, int> shell(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return {"", -1};
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Starts the installed program, checks its main window as a desktop sees
// it, closes it and confirms the exit.
void run_and_close(const fs::path& install, const fs::path& logs) {
  ProgramRun run((install / "mobrin").string(), logs, logs);
  testsupport::X11Client x;
  const unsigned long main = x.wait_for_window(kMainTitle, kProgramWaitMs);
  ASSERT_NE(main, 0u) << run.out() << run.err();
  EXPECT_EQ(x.wm_class(main), (std::pair<std::string, std::string>{"mobrin", "Mobrin"}));
  const std::vector<long> icons = x.icon_sizes(main);
  EXPECT_NE(std::find(icons.begin(), icons.end(), 256L), icons.end()) << "no 256-pixel window icon";
  EXPECT_NE(std::find(icons.begin(), icons.end(), 32L), icons.end()) << "no 32-pixel window icon";
  x.send_delete_window(main);
  EXPECT_TRUE(x.press_key_in(kExitQuestionTitle, "Return", kProgramWaitMs));
  EXPECT_EQ(run.wait_exit(kProgramWaitMs), 0) << run.out() << run.err();
}

TEST(Install, ThePlainScriptInstallsARunningProgramAndKeepsUserFiles) {
  TempDir tmp;
  // A blank in the folder name, as in many home folders: the menu entry
  // must quote it.
  const fs::path install = tmp.path() / "My Apps" / "mobrin";
  const fs::path share = tmp.path() / "share";
  const fs::path logs = tmp.path() / "logs";
  fs::create_directories(logs);

  const auto first = testsupport::run_install_script(install, share, {}, BUILD_MS);
  ASSERT_EQ(first.status, 0) << first.log;
  EXPECT_NE(first.log.find("Installed Mobrin in " + install.string()), std::string::npos) << first.log;
  for (const char* file : {"mobrin", "mobrin_configs.yaml", "icons/mobrin.gif", "icons/mobrin-256.png",
                           "docetc/unicode-cheat-sheet.txt", "doc/USER_GUIDE.md"})
    EXPECT_TRUE(fs::is_regular_file(install / file)) << file;
  EXPECT_TRUE(fs::is_directory(install / "Calendars"));

  // The menu entry and the icon theme's icons.
  const fs::path entry = share / "applications" / "mobrin.desktop";
  ASSERT_TRUE(fs::is_regular_file(entry));
  const auto [complaints, valid] = shell("desktop-file-validate '" + entry.string() + "'");
  EXPECT_EQ(valid, 0) << complaints;
  EXPECT_EQ(complaints, "");
  const std::string text = slurp(entry);
  for (const std::string& line : std::vector<std::string>{
           "Name=Mobrin", "GenericName=Calendar", "Exec=\"" + (install / "mobrin").string() + "\" %F",
        "Icon=mobrin", "Categories=Office;Calendar;", "StartupWMClass=Mobrin", "MimeType=text/calendar;"})
    EXPECT_NE(("\n" + text).find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
  EXPECT_TRUE(fs::is_regular_file(share / "icons/hicolor/scalable/apps/mobrin.svg"));
  EXPECT_TRUE(fs::is_regular_file(share / "icons/hicolor/256x256/apps/mobrin.png"));

  // The installed program runs: the first run makes the first calendar.
  run_and_close(install, logs);
  EXPECT_FALSE(fs::exists(install / ".mobrin-is-active"));
  ASSERT_FALSE(snapshot(install / "Calendars").empty());

  // The user edits the settings and adds a calendar; installing again keeps both.
  testsupport::spit(install / "mobrin_configs.yaml",
                    slurp(install / "mobrin_configs.yaml") + "# my own note\nclickmode: touch\n");
  testsupport::spit(install / "Calendars" / "mine.ics",
                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Me//EN\r\nEND:VCALENDAR\r\n");
  const std::string settings = slurp(install / "mobrin_configs.yaml");
  const auto calendars = snapshot(install / "Calendars");
  const auto second = testsupport::run_install_script(install, share, {}, BUILD_MS);
  ASSERT_EQ(second.status, 0) << second.log;
  EXPECT_EQ(slurp(install / "mobrin_configs.yaml"), settings);
  EXPECT_EQ(snapshot(install / "Calendars"), calendars);
  run_and_close(install, logs);
}

TEST(Install, TheRunScriptInstallsAndOpensTheMainWindow) {
  TempDir tmp;
  const fs::path install = tmp.path() / "home";
  const fs::path source = MOBRIN_SOURCE_DIR;
  ProgramRun run((source / "scripts" / "run").string(), source, tmp.path(), {}, {},
                 {{"MOBRIN_HOME", install.string()}, {"XDG_DATA_HOME", (tmp.path() / "share").string()}});
  testsupport::X11Client x;
  // The script builds first when no release build is there yet.
  const unsigned long main = x.wait_for_window(kMainTitle, BUILD_MS);
  ASSERT_NE(main, 0u) << run.out() << run.err();
  EXPECT_TRUE(fs::is_regular_file(install / "mobrin"));
  EXPECT_TRUE(fs::is_regular_file(tmp.path() / "share" / "applications" / "mobrin.desktop"));
  x.send_delete_window(main);
  EXPECT_TRUE(x.press_key_in(kExitQuestionTitle, "Return", kProgramWaitMs));
  EXPECT_EQ(run.wait_exit(kProgramWaitMs), 0) << run.out() << run.err();
  EXPECT_NE(run.out().find("Installed Mobrin in " + install.string() + "\n"), std::string::npos)
      << run.out();
  EXPECT_NE(run.out().find("Welcome to Mobrin."), std::string::npos) << run.out();
}

TEST(Install, HelpAndVersionNeedNoDisplayAndOpenNoWindow) {
  TempDir tmp;
  const fs::path install = tmp.path() / "install";
  testsupport::install_test_build(install);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out_start, err_start;
  } cases[] = {
      {{"--help"}, 0, "Usage: mobrin [OPTION]\n", ""},
      {{"--version"}, 0, "Mobrin 3.0\nbuild ", ""},
      {{"--calendar"}, 2, "", "mobrin: unknown option '--calendar'\n"},
  };
  for (const auto& c : cases) {
    ProgramRun run((install / "mobrin").string(), tmp.path(), tmp.path(), {"DISPLAY"}, c.args);
    EXPECT_EQ(run.wait_exit(kProgramWaitMs), c.status) << c.args[0] << run.out() << run.err();
    EXPECT_EQ(run.out().rfind(c.out_start, 0), 0u) << run.out();
    EXPECT_EQ(run.err().rfind(c.err_start, 0), 0u) << run.err();
    // Nothing of a normal start happened: no welcome, no first calendar, no marker.
    EXPECT_EQ(run.out().find("Welcome"), std::string::npos) << run.out();
    EXPECT_TRUE(fs::is_empty(install / "Calendars"));
    EXPECT_FALSE(fs::exists(install / ".mobrin-is-active"));
  }
  // Help names the folder the program is installed in, and a guide that is there.
  ProgramRun help((install / "mobrin").string(), tmp.path(), tmp.path(), {"DISPLAY"}, {"--help"});
  ASSERT_EQ(help.wait_exit(kProgramWaitMs), 0);
  EXPECT_NE(help.out().find("\n  " + install.string() + "\n"), std::string::npos) << help.out();
  const fs::path guide = install / "doc" / "USER_GUIDE.md";
  EXPECT_NE(help.out().find(guide.string()), std::string::npos) << help.out();
  EXPECT_TRUE(fs::is_regular_file(guide));
}

// The guide Help opens: a web page made at install time from the Markdown,
// with every picture it shows beside it; without a converter on PATH the
// Markdown alone, and no page of the install before left to go stale.
TEST(Install, TheUserGuideIsInstalledAsAPageWithItsPicturesOrElseAsText) {
  TempDir tmp;
  const fs::path install = tmp.path() / "mobrin";
  const fs::path share = tmp.path() / "share";
  const fs::path doc = install / "doc";
  const fs::path built = fs::path(MOBRIN_BINARY_PATH).parent_path().parent_path();  // <build>/src/mobrin
  const auto made = testsupport::run_install_script(install, share, built, 120000);
  ASSERT_EQ(made.status, 0) << made.log;
  ASSERT_TRUE(fs::is_regular_file(doc / "USER_GUIDE.html")) << made.log;
  const std::string page = slurp(doc / "USER_GUIDE.html");
  const std::string markdown = slurp(doc / "USER_GUIDE.md");
  EXPECT_EQ(markdown, slurp(fs::path(MOBRIN_SOURCE_DIR) / "docs" / "USER_GUIDE.md"));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  // Every section and every picture of the Markdown is on the page, and
  // each picture is there to show.
  std::size_t sections = 0, pictures = 0;
  for (std::size_t at = 0; (at = markdown.find("\n## ", at)) != std::string::npos; ++at) ++sections;
  std::size_t shown_sections = 0;
  for (std::size_t at = 0; (at = page.find("<h2>", at)) != std::string::npos; ++at) ++shown_sections;
  EXPECT_GT(sections, 3u);
  EXPECT_EQ(shown_sections, sections);
  for (std::size_t at = 0; (at = markdown.find("](images/", at)) != std::string::npos;) {
    const std::size_t end = markdown.find(')', at);
    const std::string picture = markdown.substr(at + 2, end - at - 2);
    ++pictures;
    EXPECT_NE(page.find("src=\"" + picture + "\""), std::string::npos) << picture;
    EXPECT_TRUE(fs::is_regular_file(doc / picture)) << picture;
    at = end;
  }
  EXPECT_GT(pictures, 0u);

  // No converter: only the tools the script needs besides one.
  const fs::path bin = tmp.path() / "bin";
  fs::create_directories(bin);
  for (const char* tool : {"bash", "dirname", "mkdir", "install", "mv", "cp", "sed", "cat", "rm"})
    for (const char* dir : {"/usr/bin/", "/bin/"})
      if (fs::exists(std::string(dir) + tool) && !fs::exists(bin / tool)) fs::create_symlink(std::string(dir) + tool, bin / tool);
  const auto plain =
      testsupport::run_install_script(install, share, built, 120000, {{"PATH", bin.string()}});
  ASSERT_EQ(plain.status, 0) << plain.log;
  EXPECT_FALSE(fs::exists(doc / "USER_GUIDE.html"));
  EXPECT_EQ(slurp(doc / "USER_GUIDE.md"), markdown);
}

}  // namespace
