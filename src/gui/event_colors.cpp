#include "gui/event_colors.h"

#include <tcl.h>

#include "base/ascii.h"
#include "base/trace.h"
#include "base/value.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"

namespace mobrin {

EventColorChooser::EventColorChooser(const Value& category_colors, bool ignorecase)
    : ignorecase_(ignorecase) {
  if (!category_colors.is_mapping()) return;
  for (const auto& [key, color] : category_colors.as_mapping())
    keys_.emplace_back(ignorecase_ ? lower_text(key) : key, color);
}

Value EventColorChooser::pick(const std::string& category, const std::string& calendar,
                              const std::function<const Value&()>& calendar_colors) const {
  const std::string wanted = ignorecase_ ? lower_text(category) : category;
  const Value* color = nullptr;
  for (const auto& [key, value] : keys_)
    if (key == wanted) {
      color = &value;
      break;
    }
  if (!color) color = calendar_colors().find(calendar);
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

std::string lower_text(std::string_view utf8) {
  if (is_ascii(utf8)) return to_lower_ascii(utf8);
  // Tcl's own Unicode case mapping, on its internal form of the text.
  tk::Obj obj(tk::new_string_obj(utf8));
  int len = 0;
  const char* p = Tcl_GetStringFromObj(obj.get(), &len);
  std::string buf(p, static_cast<std::size_t>(len));
  buf.resize(static_cast<std::size_t>(Tcl_UtfToLower(buf.data())));
  tk::Obj lowered(Tcl_NewStringObj(buf.data(), static_cast<int>(buf.size())));
  return tk::to_utf8(lowered.get());
}

}  // namespace mobrin
