/*
 * Carries uncommitted text over a refill in three steps: note for the entries before it, restore
 * for those after it, then give_back_focus once. Typing is matched by calendar and UID, as entry
 * paths may change.
 */
#include "gui/kept_typing.h"

#include "gui/styling.h"
#include "gui/tk/interp.h"

namespace mobrin {

void KeptTyping::note(const std::string& path, const EventData& record,
                      const std::array<std::string, 2>& shown, const std::string& focus) {
  tk::Interp& in = tk::Interp::current();
  if (!in.exists(path)) return;
  std::string text = in.call({path, "get"});
  for (const std::string& given : shown)
    if (text == fixTkBMP(given)) return;
  // A second entry noted for the same event replaces the first one's typing.
  typed_[{record.calendar, record.uid}] = Typed{std::move(text), in.call({path, "index", "insert"}), focus == path};
}

void KeptTyping::restore(const std::string& path, const EventData& record) {
  const auto found = typed_.find({record.calendar, record.uid});
  if (found == typed_.end()) return;
  tk::Interp& in = tk::Interp::current();
  // A read-only entry (touch mode) takes no typing, and had none.
  if (in.call({path, "cget", "-state"}) == "normal") {
    in.call({path, "delete", 0, "end"});
    in.call({path, "insert", 0, found->second.text});
    in.call({path, "icursor", found->second.insert});
    // Only remembered here; the focus moves in give_back_focus, when the fill is done.
    if (found->second.focused) focus_to_ = path;
  }
  typed_.erase(found);
}

void KeptTyping::give_back_focus() const {
  if (!focus_to_.empty()) tk::Interp::current().try_call({"focus", focus_to_});
}

}  // namespace mobrin
