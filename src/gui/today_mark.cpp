/*
 * Keeps a highlight frame and a bold day number on one calendar cell and wakes its owner at each
 * local midnight. The constructor registers a Tcl command and arms a one-shot timer for it; when
 * that fires, the owner's callback runs and the timer is armed afresh. mark() takes the old mark
 * off first, using the paths and font saved when it was put on.
 */
#include "gui/today_mark.h"

#include <algorithm>
#include <ctime>

#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "store/identifiers.h"

namespace mobrin {

bool today_mark_enabled() {
  return Configs.has(setting::marktoday) && Configs.get(setting::marktoday).truthy();
}

int ms_to_next_midnight() {
  std::tm now = local_now();
  std::tm midnight = now;
  // mktime normalises the date, so day 32 of January becomes 1 February. Taking the difference of
  // two mktime results also gives the right wait on days of 23 or 25 hours. At 23:59:30 the result
  // is 30000.
  midnight.tm_mday += 1;
  midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
  midnight.tm_isdst = -1;  // mktime finds whether summer time holds then
  const double seconds = std::difftime(std::mktime(&midnight), std::mktime(&now));
  return std::max(1000, static_cast<int>(seconds * 1000));
}

TodayMark::TodayMark(std::function<void()> at_midnight) : at_midnight_(std::move(at_midnight)) {
  midnight_command_ = commands_.add([this](tk::Call&) {
    // This timer has already fired, so its id is dropped before arm_timer() could try to cancel
    // it.
    after_id_.clear();
    at_midnight_();
    arm_timer();
  });
  arm_timer();
}

TodayMark::~TodayMark() {
  // The interpreter may be gone before this object, and current() would throw then.
  if (!tk::Interp::exists()) return;
  if (!after_id_.empty()) tk::Interp::current().try_call({"after", "cancel", after_id_});
}

void TodayMark::arm_timer() {
  tk::Interp& in = tk::Interp::current();
  // Cancelling first leaves at most one timer pending for this object.
  if (!after_id_.empty()) in.try_call({"after", "cancel", after_id_});
  after_id_ = in.call({"after", ms_to_next_midnight(), midnight_command_});
}

void TodayMark::mark(const std::string& frame, const std::string& label) {
  if (frame == frame_ && label == label_) return;
  unmark();
  if (frame.empty()) return;
  tk::Interp& in = tk::Interp::current();
  const Value& color = Configs.has(setting::todaycolor) ? Configs.get(setting::todaycolor) : Value();
  const Value fallback(TODAY_COLOR_DEFAULT);
  // A refused colour is reported once per mark, as other colours are.
  try_option(frame, "-highlightbackground", color.is_empty() ? fallback : color, fallback, "bg color");
  // Reads back the colour Tk took, whether the setting or the fallback, and uses it for
  // -highlightcolor too, so the frame looks the same with and without keyboard focus.
  const std::string shown = in.call({frame, "cget", "-highlightbackground"});
  in.call({frame, "configure", "-highlightcolor", shown, "-highlightthickness", TODAY_FRAME_WIDTH});
  // Saved before the change, because unmark() puts this exact font back.
  normal_font_ = in.call({label, "cget", "-font"});
  in.call({label, "configure", "-font", bold_of(normal_font_)});
  frame_ = frame;
  label_ = label;
}

void TodayMark::unmark() {
  if (frame_.empty()) return;
  tk::Interp& in = tk::Interp::current();
  // The cell may have been destroyed since it was marked, so each widget is checked before it is
  // restored.
  if (in.exists(frame_)) in.try_call({frame_, "configure", "-highlightthickness", 0});
  if (in.exists(label_)) in.try_call({label_, "configure", "-font", normal_font_});
  frame_.clear();
  label_.clear();
}

std::string TodayMark::bold_of(const std::string& font) {
  tk::Interp& in = tk::Interp::current();
  const std::string family = in.call({"font", "actual", font, "-family"});
  const std::string size = in.call({"font", "actual", font, "-size"});
  const std::string slant = in.call({"font", "actual", font, "-slant"});
  // Tcl's own list command quotes a family name with spaces: "DejaVu Sans" at size 10 gives
  // {DejaVu Sans} 10 bold roman.
  return in.call({"list", family, size, "bold", slant == "italic" ? "italic" : "roman"});
}

}  // namespace mobrin
