/*
 * Finds an event's colour by a fixed order of lookups and splits a colour setting into background
 * and foreground. The constructor copies the category keys once, already lowered if case is
 * ignored, so that pick() lowers only the event's category.
 */
#include "gui/event_colors.h"

#include "base/trace.h"
#include "base/unicode_case.h"
#include "base/value.h"
#include "gui/calendar_colors.h"
#include "gui/styling.h"
#include "store/hidden_calendars.h"

namespace mobrin {

EventColorChooser::EventColorChooser(const Value& category_colors, bool ignorecase)
    : ignorecase_(ignorecase), calendar_own_colors_(calendars_window_enabled()) {
  if (!category_colors.is_mapping()) return;
  for (const auto& [key, color] : category_colors.as_mapping())
    keys_.emplace_back(ignorecase_ ? unicode_lower(key) : key, color);
}

Value EventColorChooser::pick(const std::string& category, const std::string& calendar,
                              const std::function<const Value&()>& calendar_colors) const {
  const std::string wanted = ignorecase_ ? unicode_lower(category) : category;
  const Value* color = nullptr;
  // The first match wins: with case ignored, "Work" and "work" are the same key and the earlier
  // one counts.
  for (const auto& [key, value] : keys_)
    if (key == wanted) {
      color = &value;
      break;
    }
  if (!color) color = calendar_colors().find(calendar);
  // A key found with a false value still counts as found: it skips this step and ends at
  // BG_DEFAULT.
  if (!color && calendar_own_colors_) return Value(calendar_default_color(calendar));
  if (color && color->truthy()) return *color;
  return Value(BG_DEFAULT);
}

SplitColor split_event_color(const Value& color) {
  if (color.is_text()) return {color, Value(FG_DEFAULT)};
  if (color.is_sequence() && color.as_sequence().size() == 2)
    return {color.as_sequence()[0], color.as_sequence()[1]};
  console_out("Warning: color setting: " + repr(color) + " is not str=bg or tuple=(bg, fg)");
  return {color, Value(FG_DEFAULT)};
}

}  // namespace mobrin
