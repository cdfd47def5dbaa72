// Help with the real Tk: the installed guide goes to the desktop's opener
// as one argument (no shell), the page before the Markdown; with no opener,
// or one that fails, the guide's text shows in a window of our own; without
// the localhelp setting the web address goes to the opener as before.
#include "gui/user_guide.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/dialog_fixture.h"
#include "support/files.h"
#include "support/gui_fixture.h"
#include "support/program_run.h"
#include "gui/web_browser.h"

namespace fs = std::filesystem;
using mobrin::Value;
using testsupport::stdout_lines;

namespace {

class UserGuideTest : public testsupport::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // A folder name a shell would act on: it must reach the opener as text.
    doc_ = tmp_.path() / "my $(touch hacked) `touch hacked` doc";
    fs::create_directories(doc_);
    testsupport::spit(doc_ / "USER_GUIDE.md", "# Guide\n\nPress F1 for \"help\" [exec rm -rf ~] $HOME\n");
    mobrin::set_user_guide_folder(doc_);
    bin_ = tmp_.path() / "bin";
    fs::create_directories(bin_);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    mobrin::set_user_guide_folder({});
    DialogTest::TearDown();
  }
  void settings(bool localhelp) {
    Value::Mapping base = testsupport::dialog_settings();
    base.emplace_back("keyboard", Value(true));
    base.emplace_back("localhelp", Value(localhelp));
    testsupport::use_settings({}, std::move(base));
  }
  // An opener on PATH (alone there) that records its arguments, one a line,
  // and exits with `status`.
  void fake_opener(int status) {
    const fs::path args = tmp_.path() / "args";
    testsupport::spit(bin_ / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + args.string() +
                                             ".tmp'\nmv '" + args.string() + ".tmp' '" + args.string() +
                                             "'\nexit " + std::to_string(status) + "\n");
    fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
    setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
  }
  void no_opener() { setenv("PATH", bin_.string().c_str(), 1); }
  // Runs the event loop until `done` or 20 s.
  template <class F>
  bool pump_until(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end) {
      in().update();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
  std::string recorded() { return testsupport::slurp(tmp_.path() / "args"); }
  bool recorded_yet() { return fs::exists(tmp_.path() / "args"); }
  bool text_window() { return in().exists(mobrin::USER_GUIDE_WINDOW); }
  void press_f1(const mobrin::MonthWindowPtr& w) {
    in().call({"focus", "-force", w->root});
    in().update();
    stdout_lines([&] { in().call({"event", "generate", w->root, "<F1>"}); });
  }

  testsupport::TempDir tmp_;
  fs::path doc_, bin_;
  std::string old_path_;
};

TEST_F(UserGuideTest, F1AndHelpGiveTheInstalledGuideToTheOpenerAsOneArgument) {
  settings(true);
  fake_opener(0);
  auto w = window_on("3/1/2025");
  // Only the Markdown installed: that is the guide.
  press_f1(w);
  ASSERT_TRUE(pump_until([&] { return recorded_yet(); }));
  EXPECT_EQ(recorded(), "1\n" + (doc_ / "USER_GUIDE.md").string() + "\n");
  // The page made at install time goes first; the Help button does the same.
  fs::remove(tmp_.path() / "args");
  testsupport::spit(doc_ / "USER_GUIDE.html", "<html></html>\n");
  stdout_lines([&] { in().call({w->root == "." ? ".topbar.help" : w->root + ".topbar.help", "invoke"}); });
  ASSERT_TRUE(pump_until([&] { return recorded_yet(); }));
  EXPECT_EQ(recorded(), "1\n" + (doc_ / "USER_GUIDE.html").string() + "\n");
  // Nothing ran a shell over the path, and the opener's success shows no window.
  for (int i = 0; i < 20; ++i) {
    in().update();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(fs::exists(tmp_.path() / "hacked"));
  EXPECT_FALSE(fs::exists("hacked"));
  EXPECT_FALSE(text_window());
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(UserGuideTest, WithoutAnOpenerOrWhenItFailsTheGuidesTextShowsReadOnly) {
  settings(true);
  auto w = window_on("3/1/2025");
  struct Case {
    const char* what;
    bool opener;
  };
  for (const Case c : {Case{"no xdg-open on PATH", false}, Case{"xdg-open fails", true}}) {
    if (c.opener) fake_opener(3);
    else no_opener();
    press_f1(w);
    bool shown = false;
    stdout_lines([&] { shown = pump_until([&] { return text_window(); }); });
    ASSERT_TRUE(shown) << c.what;
    const std::string text = std::string(mobrin::USER_GUIDE_WINDOW) + ".text";
    EXPECT_EQ(in().call({text, "get", "1.0", "end-1c"}), testsupport::slurp(doc_ / "USER_GUIDE.md")) << c.what;
    EXPECT_EQ(in().call({text, "cget", "-state"}), "disabled") << c.what;
    EXPECT_EQ(in().call({"winfo", "class", std::string(mobrin::USER_GUIDE_WINDOW) + ".scroll"}), "Scrollbar");
    // Escape closes it.
    in().call({"focus", "-force", text});
    in().update();
    in().call({"event", "generate", text, "<Escape>"});
    in().update();
    EXPECT_FALSE(text_window()) << c.what;
  }
  EXPECT_TRUE(callback_errors.empty());
}

TEST_F(UserGuideTest, WithoutTheSettingHelpOpensTheWebAddress) {
  settings(false);
  fake_opener(0);
  auto w = window_on("3/1/2025");
  press_f1(w);  // F1 belongs to the keyboard setting, which is on here
  ASSERT_TRUE(pump_until([&] { return recorded_yet(); }));
  EXPECT_EQ(recorded(), "1\n" + mobrin::HELPFILE() + "\n");
  EXPECT_FALSE(text_window());
}

}  // namespace
