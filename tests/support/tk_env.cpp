/*
 * Holds one Tk interpreter for the process and presses message box buttons from timer callbacks,
 * because the call that opens a box does not return until it is answered.
 */
#include "support/tk_env.h"

#include "gui/tk/command.h"

namespace testsupport {

tk::Interp& tk_interp() {
  static std::unique_ptr<tk::Interp> interp;
  if (!interp) interp = std::make_unique<tk::Interp>("mobrin-test");
  return *interp;
}

namespace {
// Each try runs 20 ms after it was scheduled and schedules the next one; starting with 250 left
// gives 251 tries, about five seconds, then it stops without a report.
void try_answer(std::string box, std::string button, std::shared_ptr<std::string> seen,
                int attempts_left) {
  tk::after_ms(20, [=](tk::Call&) {
    tk::Interp& in = tk::Interp::current();
    if (in.exists(box + "." + button)) {
      if (seen && in.exists(box + ".msg")) *seen = in.call({box + ".msg", "cget", "-text"});
      in.call({box + "." + button, "invoke"});
    } else if (attempts_left > 0) {
      try_answer(box, button, seen, attempts_left - 1);
    }
  });
}
}  // namespace

void answer_message_box(const std::string& parent, const std::string& button,
                        std::shared_ptr<std::string> seen_message) {
  tk_interp();
  // The main window "." gives ".__tk__messagebox", while ".a" gives ".a.__tk__messagebox"; keeping
  // the "." would double the dot.
  const std::string box = (parent == "." ? "" : parent) + ".__tk__messagebox";
  try_answer(box, button, std::move(seen_message), 250);
}

void pump() { tk_interp().update(); }

}  // namespace testsupport
