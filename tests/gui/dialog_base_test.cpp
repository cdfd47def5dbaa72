// The dialog base against the real Tk: a modal run ends only when its window
// is gone, however it was closed; waits nest; a non-modal dialog returns at
// once and lives as long as its window; a failed construction leaves nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/platform.h"
#include "gui/dialog.h"
#include "gui/tk/command.h"
#include "support/dialog_driver.h"
#include "support/gui_fixture.h"
#include "support/x11_client.h"

using testsupport::press;
using testsupport::when_dialog;

namespace {

// A small dialog: a title, a Close button, and whatever `build` adds.
class TestDialog : public mobrin::Dialog {
 public:
  // run() comes last, so a modal dialog lives and ends inside this constructor: when it returns,
  // the window is gone. Whatever a test wants to add or read beforehand has to go through `build`,
  // which runs once the title and the Close button are in place.
  TestDialog(const std::string& owner, const std::string& title, bool modal_,
             const std::function<void(TestDialog&)>& build = {})
      : Dialog(modal_) {
    tk::Interp& in = tk::Interp::current();
    root = owner;
    make_toplevel(owner, "test");
    in.call({"wm", "title", dialogwin, title});
    // Kept as a member so that tests can note the Tcl command's name and later check that it was
    // removed.
    close_command = add_command([this] { destroy(); });
    in.call({"button", dialogwin + ".close", "-text", "Close", "-command", close_command});
    in.call({"pack", dialogwin + ".close"});
    if (build) build(*this);
    run();
  }
  using Dialog::add_command;
  std::string close_command;
};

// The wrapper window that a window manager would send WM_DELETE_WINDOW to.
unsigned long frame_id(const std::string& toplevel) {
  // Tk reports the frame as hexadecimal text such as 0x1c00007; base 16 lets stoul take the 0x
  // prefix.
  return std::stoul(tk::Interp::current().call({"wm", "frame", toplevel}), nullptr, 16);
}

class DialogBase : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    testsupport::arm_dialog_watchdog();
    owner = in().new_path(".", "owner");
    in().call({"toplevel", owner});
    in().update();
  }
  std::string owner;
};

TEST_F(DialogBase, ModalRunEndsOnlyWhenItsWindowIsGoneHoweverItIsClosed) {
  enum How { BUTTON, OWN_CLOSE_HANDLER, WINDOW_MANAGER_WITHOUT_HANDLER };
  testsupport::X11Client x11;
  for (How how : {BUTTON, OWN_CLOSE_HANDLER, WINDOW_MANAGER_WITHOUT_HANDLER}) {
    SCOPED_TRACE(how);
    bool closed_from_step = false;
    bool handler_ran = false;
    // The step has to be registered before the dialog is built, because the constructor below does
    // not return until the step has closed the window.
    when_dialog("Modal", [&](const std::string& d) {
      tk::Interp& i = tk::Interp::current();
      EXPECT_EQ(i.call({"grab", "current"}), d);
      EXPECT_EQ(i.call({"wm", "transient", d}), owner);
      closed_from_step = true;
      if (how == BUTTON) {
        press(d, "Close");
      } else {
        x11.send_delete_window(frame_id(d));  // arrives through the X server
      }
    });
    TestDialog dialog(owner, "Modal", true, [&](TestDialog& t) {
      // Only this way of closing installs a protocol handler here. A handler replaces Tk's own
      // reaction of destroying the window, so it has to call destroy() itself or the modal run
      // would go on.
      if (how == OWN_CLOSE_HANDLER)
        tk::Interp::current().call({"wm", "protocol", t.dialogwin, "WM_DELETE_WINDOW",
                                    t.add_command([&handler_ran, &t] {
                                      handler_ran = true;
                                      t.destroy();
                                    })});
    });
    EXPECT_TRUE(closed_from_step);
    EXPECT_EQ(handler_ran, how == OWN_CLOSE_HANDLER);
    EXPECT_FALSE(dialog.is_open());
    EXPECT_EQ(in().call({"grab", "current"}), "");
  }
}

TEST_F(DialogBase, NonModalDialogReturnsAtOnceAndLivesAsLongAsItsWindow) {
  in().update();
  auto dialog = std::make_shared<TestDialog>(owner, "Modeless", false);
  EXPECT_TRUE(dialog->is_open());
  EXPECT_EQ(in().call({"grab", "current"}), "");
  EXPECT_EQ(in().call({"wm", "transient", dialog->dialogwin}), "");

  // Copied out now, since the dialog object is to be gone when they are looked up again.
  const std::string path = dialog->dialogwin;
  const std::string close = dialog->close_command;
  const std::size_t kept_before = tk::kept_window_count();
  // A weak pointer watches the object without prolonging its life, so after reset() only the
  // reference taken through keep_open can hold it.
  std::weak_ptr<TestDialog> alive = dialog;
  mobrin::Dialog::keep_open(dialog);
  dialog.reset();
  in().update();
  ASSERT_FALSE(alive.expired());  // kept by its window
  EXPECT_EQ(tk::kept_window_count(), kept_before + 1);
  // Its own button destroys the window from inside the dialog's callback.
  in().call({path + ".close", "invoke"});
  in().update();
  EXPECT_TRUE(alive.expired());
  EXPECT_EQ(tk::kept_window_count(), kept_before);
  EXPECT_EQ(in().call({"info", "commands", close}), "");  // no command outlives it
}

// The two flags alone choose the platform branch; Tk underneath stays the same, so the grab and
// the missing transient link can be read back from it.
TEST_F(DialogBase, WindowsMakesNoVisibilityWaitNorTransientButGrabs) {
  mobrin::RunningOnLinux = false;
  mobrin::RunningOnWindows = true;
  when_dialog("On Windows", [&](const std::string& d) {
    EXPECT_EQ(tk::Interp::current().call({"wm", "transient", d}), "");
    EXPECT_EQ(tk::Interp::current().call({"grab", "current"}), d);
    press(d, "Close");
  });
  TestDialog dialog(owner, "On Windows", true);
  EXPECT_FALSE(dialog.is_open());
}

TEST_F(DialogBase, AModalOpenedFromAnotherAfterItsWindowWentGetsItsOwnGrabAndWaitsNest) {
  std::vector<std::string> order;
  std::string outer_path, inner_grab;
  when_dialog("Outer", [&](const std::string& d) {
    outer_path = d;
    tk::Interp::current().call({d + ".next", "invoke"});
  });
  when_dialog("Inner", [&](const std::string& d) {
    inner_grab = tk::Interp::current().call({"grab", "current"});
    EXPECT_FALSE(tk::Interp::current().exists(outer_path));
    press(d, "Close");
  });
  {
    TestDialog outer(owner, "Outer", true, [&](TestDialog& t) {
      // The inner constructor blocks inside this callback, so the outer run cannot return before
      // it, even though the outer window is already destroyed. The code after destroy() still
      // reads its captures, so the running command has to outlast its window.
      const std::string next = t.add_command([&order, &t, this] {
        t.destroy();  // the outer window goes first, so only one grab is held
        { TestDialog inner(owner, "Inner", true); }
        order.push_back("inner returned");
      });
      tk::Interp::current().call({"button", t.dialogwin + ".next", "-text", "Next", "-command", next});
    });
    order.push_back("outer returned");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"inner returned", "outer returned"}));
  // make_toplevel gets the name "test" for both dialogs, so this check shows that a dialog holds
  // the grab and the next one that it is not the outer dialog.
  EXPECT_TRUE(inner_grab.find(".test") != std::string::npos) << inner_grab;
  EXPECT_NE(inner_grab, outer_path);
  EXPECT_EQ(in().call({"grab", "current"}), "");
}

TEST_F(DialogBase, AConstructionThatFailsLeavesNoWindowAndNoCommand) {
  std::string path, command;
  // `build` throws before run() is reached, so no wait starts. It notes the names first because
  // the caller never receives an object to ask.
  EXPECT_THROW(TestDialog(owner, "Broken", true,
                          [&](TestDialog& t) {
                            path = t.dialogwin;
                            command = t.close_command;
                            throw std::runtime_error("half-built");
                          }),
               std::runtime_error);
  // An empty path would mean that `build` never ran, and the checks below would then prove
  // nothing.
  ASSERT_FALSE(path.empty());
  EXPECT_FALSE(in().exists(path));
  EXPECT_EQ(in().call({"info", "commands", command}), "");
}

}  // namespace
