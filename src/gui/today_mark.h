#pragma once
// The mark on today's cell in one month window (setting `marktoday`): a
// frame in `todaycolor` round the cell and the day number in bold, apart
// from the shading of the viewed day so that both can be seen at once. The
// mark moves by itself at local midnight: a timer to the next midnight,
// armed again each time it fires, and cancelled with the mark.
#include <functional>
#include <string>

#include "gui/tk/command.h"

namespace mobrin {

// Whether today's cell is marked: the `marktoday` setting (false when missing).
bool today_mark_enabled();

// The frame's colour when `todaycolor` is missing or refused.
inline constexpr const char* TODAY_COLOR_DEFAULT = "#1f5fbf";
// The frame's width in pixels, round the cell's own border.
inline constexpr int TODAY_FRAME_WIDTH = 2;

// Milliseconds from the clock's local time to the next local midnight (at
// least one second, so that a timer never fires twice for one day).
int ms_to_next_midnight();

class TodayMark {
 public:
  // Arms the midnight timer; `at_midnight` runs when it fires (the owner
  // marks the new today), after which the timer is armed again.
  explicit TodayMark(std::function<void()> at_midnight);
  ~TodayMark();
  TodayMark(const TodayMark&) = delete;
  TodayMark& operator=(const TodayMark&) = delete;

  // Marks the cell of day frame `frame` and day-number label `label`, taking
  // the mark off the cell marked before. Empty paths: no cell is marked.
  void mark(const std::string& frame, const std::string& label);
  const std::string& marked_frame() const { return frame_; }

 private:
  void unmark();
  void arm_timer();
  std::string bold_of(const std::string& font);

  std::function<void()> at_midnight_;
  std::string frame_, label_;   // the marked cell, or empty
  std::string normal_font_;     // the label's font before it turned bold
  std::string after_id_;        // the pending midnight timer, or empty
  tk::CommandScope commands_;
  std::string midnight_command_;
};

}  // namespace mobrin
