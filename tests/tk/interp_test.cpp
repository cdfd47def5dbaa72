// The Tcl/Tk layer: text crosses unchanged, nothing in it runs as Tcl,
// callbacks never let a failure through, and owned commands go away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "gui/tk/command.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "gui/tk/variable.h"
#include "support/tk_env.h"

using testsupport::pump;
using testsupport::tk_interp;

namespace {

// Exercises the C++ layer over Tcl/Tk on a live interpreter: text passed to widgets and read back,
// C++ callbacks run as Tcl commands, and the lifetime of commands, variables and window objects.
// Callbacks run either when their command is called directly or when pump() handles pending
// events, so a test that waits for a binding or idle work must pump before it checks. This marker
// path shows whether text was run as a script: the tests that check it first delete it, then
// expect it to be absent.
const char* const kMarker = "/tmp/mobrin-tk-test-pwned";

// Text that would run something or be substituted if it ever reached Tcl
// as script text, and text that a lossy conversion would change.
const std::vector<std::string> kHostile = {
    std::string("[exec touch ") + kMarker + "]",
    "$env(HOME)",
    "{",
    "}",
    "\\",
    "a;b",
    "%W %% %x",
    "\"quoted\"",
    "tab\there",
    "line\nbreak",
    std::string("nul\0inside", 10),
    "emoji \xF0\x9F\x98\x80 and \xE2\x9C\x93",
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D right-to-left",
    "",
};

// Succeeds for a file or a directory, which matters because one test's script would create it with
// touch and another's with mkdir.
bool marker_exists() {
  struct stat st;
  return ::stat(kMarker, &st) == 0;
}

}  // namespace

TEST(TkLayer, HostileTextPassesThroughLabelAndEntryUnchanged) {
  ::unlink(kMarker);
  auto& in = tk_interp();
  for (const auto& text : kHostile) {
    const std::string label = in.new_path(".");
    in.call({"label", label, "-text", text});
    EXPECT_EQ(in.call({label, "cget", "-text"}), text) << "label: " << text;

    const std::string entry = in.new_path(".");
    in.call({"entry", entry});
    in.call({entry, "insert", "0", text});
    EXPECT_EQ(in.call({entry, "get"}), text) << "entry: " << text;
    // Packing and pumping make Tk lay out and draw the widgets, so text that is only handled at
    // display time is covered before the marker is checked.
    in.call({"pack", label, entry});
    pump();
    in.call({"destroy", label, entry});
  }
  EXPECT_FALSE(marker_exists());
}

TEST(TkLayer, FailingCommandThrowsWithTheInterpretersMessage) {
  auto& in = tk_interp();
  try {
    in.call({"label", ".nolabel", "-bg", "notacolor"});
    FAIL() << "expected TclError";
  } catch (const tk::TclError& e) {
    EXPECT_NE(std::string(e.what()).find("notacolor"), std::string::npos) << e.what();
  }
  std::string err;
  // try_call reports failure through its result and `err` instead of throwing. The brackets appear
  // literally in the message, so they were not substituted on the way.
  EXPECT_FALSE(in.try_call({"label", ".nolabel2", "-fg", "[exec true]"}, &err));
  EXPECT_NE(err.find("[exec true]"), std::string::npos);
}

TEST(TkLayer, SendIsRemovedSoOtherClientsCannotRunTcl) {
  ::unlink(kMarker);
  auto& in = tk_interp();
  EXPECT_EQ(in.call({"info", "commands", "send"}), "");
  const std::string name = in.call({"tk", "appname"});

  // Another client of the display tries to run Tcl in this process.
  const std::string script = "/tmp/mobrin-send-probe.tcl";
  {
    std::ofstream f(script);
    // The probe prints "rc=1" when its send fails. If the send did work, the mkdir would leave the
    // marker behind.
    f << "wm withdraw .\n"
      << "set rc [catch {send -- [lindex $argv 0] {file mkdir " << kMarker << "}} msg]\n"
      << "puts \"rc=$rc $msg\"\nexit\n";
  }
  // The probe runs in the background because this process has to keep handling events meanwhile.
  // The zero from system() therefore only says that the shell started it, not how it ended.
  const std::string cmd = "timeout 20 wish8.6 " + script + " '" + name + "' >/tmp/mobrin-send-probe.out 2>&1 &";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (int i = 0; i < 100; ++i) {  // keep answering events while the probe runs
    pump();
    ::usleep(50 * 1000);
  }
  std::ifstream out("/tmp/mobrin-send-probe.out");
  std::string line;
  std::getline(out, line);
  // The line must start with "rc=1", so an empty output or a probe that could not start fails the
  // test instead of passing as a refusal.
  EXPECT_EQ(line.rfind("rc=1", 0), 0u) << line;
  EXPECT_FALSE(marker_exists());
}

TEST(TkLayer, CallbackReceivesPercentFieldsNotData) {
  auto& in = tk_interp();
  tk::CommandScope scope(in);
  std::vector<std::string> got;
  const std::string b = in.new_path(".");
  in.call({"button", b, "-text", "[exec touch /tmp/x]"});
  in.call({"pack", b});
  // Tk replaces %W with the widget's path and %b with the button number, so a press of button 1
  // gives {path, "1"}; the button's label is not among the arguments.
  std::string script = scope.add_binding([&](tk::Call& c) { got = c.args; }, {"%W", "%b"});
  in.call({"bind", b, "<Button-1>", script});
  pump();
  in.call({"event", "generate", b, "<Button-1>", "-x", "2", "-y", "2"});
  pump();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], b);
  EXPECT_EQ(got[1], "1");
}

TEST(TkLayer, ExceptionInCallbackIsReportedAndTheProgramGoesOn) {
  auto& in = tk_interp();
  std::vector<std::string> reports;
  // Replaces the reporter while this scope lives, so the failure is collected here and no message
  // box waits for an answer.
  testsupport::CallbackErrorReporterScope reporting([&](const std::string& what) { reports.push_back(what); });
  tk::CommandScope scope(in);
  const std::string cmd = scope.add([](tk::Call&) { throw std::runtime_error("boom"); });
  EXPECT_NO_THROW(in.call({cmd}));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "boom");
  // The interpreter still works.
  EXPECT_EQ(in.call({"expr", "1+1"}), "2");
}

TEST(TkLayer, DefaultErrorReporterShowsAPopupThatCanBeDismissed) {
  auto& in = tk_interp();
  tk::CommandScope scope(in);
  auto seen = std::make_shared<std::string>();
  // The answer must be arranged before the command runs, because the box holds up the call until
  // someone dismisses it.
  testsupport::answer_message_box(".", "ok", seen);
  const std::string cmd = scope.add([](tk::Call&) { throw std::runtime_error("it broke"); });
  in.call({cmd});
  EXPECT_NE(seen->find("it broke"), std::string::npos) << *seen;
}

TEST(TkLayer, ScopeDeletesItsCommandsAndGuardStopsCallsToDeadObjects) {
  auto& in = tk_interp();
  // The number of commands before and after shows whether the scope leaves any behind, including
  // ones whose names the test does not know.
  const int count_before = std::stoi(in.call({"llength", in.call_obj({"info", "commands"})}));
  std::string name;
  int runs = 0;
  {
    tk::CommandScope scope(in);
    auto owner = std::make_shared<int>(1);
    // The command must not keep `owner` alive: the reset below drops the test's reference, and the
    // next call has to find the object gone.
    name = scope.add([&](tk::Call&) { ++runs; }, owner);
    in.call({name});
    EXPECT_EQ(runs, 1);
    owner.reset();
    in.call({name});  // owner gone: nothing runs
    EXPECT_EQ(runs, 1);
  }
  EXPECT_EQ(in.call({"info", "commands", name}), "");
  const int count_after = std::stoi(in.call({"llength", in.call_obj({"info", "commands"})}));
  EXPECT_EQ(count_after, count_before);
}

TEST(TkLayer, CommandMayDestroyItsOwnScopeWhileRunning) {
  auto& in = tk_interp();
  auto scope = std::make_unique<tk::CommandScope>(in);
  bool after_reset = false;
  // The callback writes to a captured variable after deleting its own command, so the function
  // object must stay alive until the call returns.
  const std::string name = scope->add([&](tk::Call&) {
    scope.reset();  // deletes this very command
    after_reset = true;
  });
  in.call({name});
  EXPECT_TRUE(after_reset);
  EXPECT_EQ(in.call({"info", "commands", name}), "");
}

TEST(TkLayer, KeptWindowObjectLivesUntilItsToplevelIsDestroyed) {
  auto& in = tk_interp();
  const std::string top = in.new_path(".");
  in.call({"toplevel", top});
  const std::string child = in.new_path(top);
  in.call({"frame", child});
  auto owner = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owner;
  const std::size_t kept_before = tk::kept_window_count();
  // Moving the pointer leaves the test only the weak `watch`, so its expiry shows exactly when the
  // kept reference is dropped.
  tk::keep_until_destroyed(top, std::move(owner));
  EXPECT_EQ(tk::kept_window_count(), kept_before + 1);
  // In Tk, a binding on a toplevel also receives the events of the windows inside it, so a child's
  // destruction has to be told apart from the toplevel's own.
  in.call({"destroy", child});  // a child going away does not end ownership
  EXPECT_FALSE(watch.expired());
  in.call({"destroy", top});
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(tk::kept_window_count(), kept_before);
}

TEST(TkLayer, AfterIdleRunsOnceAndLeavesNoCommand) {
  auto& in = tk_interp();
  const int count_before = std::stoi(in.call({"llength", in.call_obj({"info", "commands"})}));
  int runs = 0;
  tk::after_idle([&](tk::Call&) { ++runs; });
  pump();
  // The second pump would run the callback again if it had stayed scheduled.
  pump();
  EXPECT_EQ(runs, 1);
  const int count_after = std::stoi(in.call({"llength", in.call_obj({"info", "commands"})}));
  EXPECT_EQ(count_after, count_before);
}

TEST(TkLayer, VariableRoundTripsTextAndIsUnsetWhenGone) {
  auto& in = tk_interp();
  std::string name;
  {
    tk::Variable v(in, "0");
    name = v.name();
    EXPECT_EQ(v.get_int(), 0);
    const std::string cb = in.new_path(".");
    in.call({"checkbutton", cb, "-variable", v.name()});
    // Invoking the checkbutton makes Tk itself change the linked variable from 0 to 1, so
    // get_int() must read the interpreter's value and not a copy kept in C++.
    in.call({cb, "invoke"});
    EXPECT_EQ(v.get_int(), 1);
    v.set("[exec touch /tmp/x] \xF0\x9F\x98\x80");
    EXPECT_EQ(v.get(), "[exec touch /tmp/x] \xF0\x9F\x98\x80");
    in.call({"destroy", cb});
  }
  EXPECT_EQ(in.call({"info", "exists", name}), "0");
}

TEST(TkLayer, MessageBoxReturnsTheAnswer) {
  auto& in = tk_interp();
  // Arranged first, since message_box returns only once it has an answer.
  testsupport::answer_message_box(".", "no");
  EXPECT_EQ(tk::message_box(in, {.type = "yesno", .icon = "question", .title = "T",
                                 .message = "$env(HOME) [exec true]", .parent = "."}),
            "no");
}
