#pragma once
// An event's colours from the colour settings: its category's colour, else
// its calendar's, else (with the Calendars window on) the calendar's own or
// palette colour, else white. The settings are passed in so a fill can read
// them once for all its entries.
#include <functional>
#include <string>
#include <vector>

#include "base/value.h"

namespace mobrin {

class EventColorChooser {
 public:
  // `category_colors` that is no mapping counts as an empty one.
  EventColorChooser(const Value& category_colors, bool ignorecase);

  // The colour value for an event: the value of the first category key
  // equal to `category` (both lower-cased as Find does, by the full Unicode
  // case mapping, when ignoring case), else
  // `calendar_colors()`'s value for `calendar` (read only when no category
  // matched), else the calendar's default colour with the calendarswindow
  // setting on, else none; a false value gives BG_DEFAULT.
  Value pick(const std::string& category, const std::string& calendar,
             const std::function<const Value&()>& calendar_colors) const;

 private:
  std::vector<std::pair<std::string, Value>> keys_;  // lowered when ignoring case
  bool ignorecase_;
  bool calendar_own_colors_;
};

// A colour value taken apart: a text is (text, FG_DEFAULT), a pair is
// (bg, fg); anything else writes the "Warning: color setting" line and is
// (value, FG_DEFAULT).
struct SplitColor {
  Value bg;
  Value fg;
};
SplitColor split_event_color(const Value& color);

}  // namespace mobrin
