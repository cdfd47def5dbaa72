/*
 * Carries out undo and redo requests from a window against the shared undo history. Both
 * directions go through run(), which picks the matching history calls by its flag and ends in a
 * trace line, a bell or a warning box. start_undo_history() decides from the setting whether steps
 * are recorded.
 */
#include "gui/undo_keys.h"

#include "base/names.h"
#include "base/trace.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/click_state.h"
#include "gui/quit_sequence.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "store/undo_history.h"

namespace mobrin {
namespace {

void run(const std::string& parent, bool undo) {
  // A dialog open holds records that the step may change under it; after a
  // confirmed quit nothing more changes.
  if (modal_dialog_open || quit_confirmed()) return;
  UndoHistory& history = undo_history();
  tk::Interp& in = tk::Interp::current();
  // An empty history is no error, so it gets a bell rather than a box the user must close.
  if (undo ? !history.can_undo() : !history.can_redo()) {
    in.try_call({"bell"});
    return;
  }
  // Read before the step is tried, because the trace line and the refusal message both need it.
  const std::string name = undo ? history.undo_name() : history.redo_name();
  std::string why;
  if ((undo ? history.undo(&why) : history.redo(&why))) {
    trace(undo ? "Undone:" : "Redone:", name);
    return;
  }
  tk::message_box(in, {.type = "ok",
                       .icon = "warning",
                       .title = std::string(PROGRAM) + (undo ? ": cannot undo" : ": cannot redo"),
                       .message = (undo ? "Cannot undo " : "Cannot redo ") + name + ": " + why,
                       .parent = parent});
}

}  // namespace

bool undo_enabled() { return Configs.has(setting::undo) && Configs.get(setting::undo).truthy(); }

// A missing setting counts as off, so recording is then stopped.
void start_undo_history() {
  if (undo_enabled()) undo_history().start_recording();
  else undo_history().stop_recording();
}

void undo_last_change(const std::string& parent) { run(parent, true); }
void redo_last_change(const std::string& parent) { run(parent, false); }

}  // namespace mobrin
