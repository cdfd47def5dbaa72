/*
 * Turns button, motion, leave and Escape events on one binding tag into a drag that is idle,
 * pressed or dragging. A press records the entry and the point, motion past the threshold starts
 * the drag and marks the cell under the pointer, and release or Escape goes through end(), which
 * restores the widgets and clears the state. The owner's hooks decide whether a drag may start,
 * which cell lies under a point and what a drop does.
 */
#include "gui/entry_drag.h"

#include <cstdlib>
#include <string_view>

#include "gui/tk/interp.h"

namespace mobrin {
namespace {

// bind() pairs these by index with scripts_, so a sequence added or moved here needs its script
// pushed at the same position there.
const char* const SEQUENCES[] = {"<ButtonPress-1>", "<B1-Motion>", "<ButtonRelease-1>", "<B1-Leave>", "<Escape>"};

constexpr int CONTROL_MASK = 4;  // X's ControlMask in %s

// The entry's parent in Tk's path: ".m.d5.e2" gives ".m.d5". This matches the frames cell_at
// returns only while entries are direct children of their day frame.
std::string cell_of(const std::string& entry) { return entry.substr(0, entry.rfind('.')); }

}  // namespace

EntryDrag::EntryDrag(std::weak_ptr<const void> guard, Hooks hooks)
    : guard_(std::move(guard)), hooks_(std::move(hooks)), commands_(std::make_unique<tk::CommandScope>()) {}

EntryDrag::~EntryDrag() {
  if (!tk::Interp::exists()) {
    (void)commands_.release();  // Tcl is gone, and our commands with it
    return;
  }
  end();
  if (bound_)
    for (const char* seq : SEQUENCES) tk::Interp::current().try_call({"bind", tag_, seq, ""});
}

// The scripts are made on the first switch-on and reused by later ones; switching off first ends a
// running drag, so no cursor or sunken cell stays behind.
void EntryDrag::bind(const std::string& tag, bool on) {
  tk::Interp& in = tk::Interp::current();
  tag_ = tag;
  if (!on) {
    end();
    // The press is not ours alone: the touch style binds its click there,
    // and the entries reset it themselves before binding for a style.
    if (bound_)
      for (const char* seq : SEQUENCES)
        if (std::string_view(seq) != "<ButtonPress-1>") in.try_call({"bind", tag, seq, ""});
    bound_ = false;
    return;
  }
  bound_ = true;
  if (scripts_.empty()) {
    scripts_.push_back(commands_->add_binding(
        [this](tk::Call& c) { on_press(c.arg(0), c.arg_int(1), c.arg_int(2)); }, {"%W", "%X", "%Y"}, guard_));
    scripts_.push_back(commands_->add_binding(
        [this](tk::Call& c) { c.stop = on_motion(c.arg(0), c.arg_int(1), c.arg_int(2), c.arg_int(3)); },
        {"%W", "%X", "%Y", "%s"}, guard_));
    scripts_.push_back(commands_->add_binding(
        [this](tk::Call& c) {
          const std::string entry = c.arg(0);
          on_release(entry, c.arg_int(1), c.arg_int(2), c.arg_int(3));
          // The drop may have filled the cells anew: Tk's own release
          // handling must not reach an entry that is gone.
          c.stop = !tk::Interp::current().exists(entry);
        },
        {"%W", "%X", "%Y", "%s"}, guard_));
    // Leaving the entry while dragging must not start the entry's own
    // scrolling selection.
    scripts_.push_back(commands_->add_binding([this](tk::Call& c) { c.stop = dragging_; }, {}, guard_));
    scripts_.push_back(commands_->add_binding([this](tk::Call& c) { c.stop = on_escape(); }, {}, guard_));
  }
  for (std::size_t i = 0; i < scripts_.size(); ++i) in.call({"bind", tag, SEQUENCES[i], scripts_[i]});
}

void EntryDrag::on_press(const std::string& entry, int rootx, int rooty) {
  // A press whose release never came may have left state behind; each press starts from none.
  end();
  if (hooks_.may_start && !hooks_.may_start(entry)) return;
  press_entry_ = entry;
  press_x_ = rootx;
  press_y_ = rooty;
}

bool EntryDrag::on_motion(const std::string& entry, int rootx, int rooty, int state) {
  if (press_entry_.empty() || entry != press_entry_) return false;
  tk::Interp& in = tk::Interp::current();
  const bool copy = (state & CONTROL_MASK) != 0;
  if (!dragging_) {
    // Each axis is tested by itself: from a press at (100, 100), (104, 96) is still a click and
    // (105, 100) is a drag.
    if (std::abs(rootx - press_x_) < THRESHOLD && std::abs(rooty - press_y_) < THRESHOLD) return false;
    if (!in.exists(entry)) {
      end();
      return false;
    }
    dragging_ = true;
    source_cell_ = cell_of(entry);
    old_cursor_ = in.call({entry, "cget", "-cursor"});
    // What the press began as a text selection is no longer one.
    in.try_call({"tk::CancelRepeat"});
    in.try_call({entry, "selection", "clear"});
  }
  // Set again on each motion, so pressing or letting go of Control during the drag shows at the
  // next move.
  in.try_call({entry, "configure", "-cursor", copy ? "plus" : "fleur"});
  show_target(hooks_.cell_at ? hooks_.cell_at(rootx, rooty) : std::string(), copy);
  return true;
}

bool EntryDrag::on_release(const std::string& entry, int rootx, int rooty, int state) {
  if (!dragging_ || entry != press_entry_) {
    end();
    return false;
  }
  const std::string frame = hooks_.cell_at ? hooks_.cell_at(rootx, rooty) : std::string();
  // Copied because end() clears source_cell_; end() itself must come before the drop, which may
  // destroy the very widgets it restores.
  const std::string from = source_cell_;
  end();
  if (!frame.empty() && frame != from && hooks_.drop) hooks_.drop(entry, frame, (state & CONTROL_MASK) != 0);
  return true;
}

bool EntryDrag::on_escape() {
  if (!dragging_) return false;
  end();
  return true;
}

void EntryDrag::show_target(const std::string& frame, bool /*copy*/) {
  // The entry's own cell counts as no target, so it is never drawn sunken.
  const std::string wanted = frame == source_cell_ ? std::string() : frame;
  if (wanted == target_) return;
  tk::Interp& in = tk::Interp::current();
  if (!target_.empty() && in.exists(target_)) in.try_call({target_, "configure", "-relief", target_relief_});
  target_ = wanted;
  if (target_.empty()) return;
  // Read before the relief is changed, or end() would put back "sunken".
  target_relief_ = in.call({target_, "cget", "-relief"});
  in.try_call({target_, "configure", "-relief", "sunken"});
}

// Can be called in any state: the cursor is put back only after a real drag, since old_cursor_ is
// not set before one, and widgets destroyed meanwhile are skipped.
void EntryDrag::end() {
  tk::Interp& in = tk::Interp::current();
  if (dragging_ && in.exists(press_entry_)) in.try_call({press_entry_, "configure", "-cursor", old_cursor_});
  if (!target_.empty() && in.exists(target_)) in.try_call({target_, "configure", "-relief", target_relief_});
  target_.clear();
  dragging_ = false;
  press_entry_.clear();
  source_cell_.clear();
}

}  // namespace mobrin
