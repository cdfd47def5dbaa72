/*
 * The report reaches the error stream before Tk is touched, so it survives a display that cannot
 * be opened; the popup follows, then the exit.
 */
#include "app/startup_error.h"

#include <cstdlib>
#include <memory>

#include "base/names.h"
#include "base/trace.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"

namespace mobrin {

void startuperror(const std::string& message, const std::string& failure_report) {
  console_err(failure_report);
  try {
    // Reuse the program's interpreter when the main window already exists.
    std::unique_ptr<tk::Interp> own;
    // `own` stays empty when an interpreter already runs; one made here is destroyed as the try
    // block ends, before std::exit, which unwinds no stack.
    if (!tk::Interp::exists()) own = std::make_unique<tk::Interp>();
    tk::Interp& interp = own ? *own : tk::Interp::current();
    interp.try_call({"wm", "iconify", "."});
    tk::MessageBoxSpec box;
    box.type = "ok";
    box.icon = "error";
    box.title = std::string(PROGRAM) + ": Startup Error";
    box.message = message;
    tk::message_box(interp, box);
  } catch (const tk::TclError& e) {
    console_err(std::string("mobrin: cannot open the display: ") + e.what());
    console_err(message);
  }
  std::exit(1);
}

}  // namespace mobrin
