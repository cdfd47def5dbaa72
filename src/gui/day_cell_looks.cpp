/*
 * Remembers the value each widget last took for each option, so Tk is asked only when something
 * changes. While a batch is open, values already accepted for an option wait and go out together
 * when it ends; others are offered at once, so that a refusal reaches the caller.
 */
#include "gui/day_cell_looks.h"

#include <algorithm>

#include "gui/tk/interp.h"
#include "gui/tk/value_obj.h"

namespace mobrin {

bool DayCellLooks::set(const std::string& widget, const char* option, const Value& value,
                       const Offer& offer) {
  if (value.is_empty()) return true;
  Key key(widget, option);
  if (batch_open_ && taken_before(key.second, value)) {
    pending_[std::move(key)] = value;
    return true;
  }
  // A value handled now replaces one still waiting, which apply_pending would otherwise put over
  // it.
  pending_.erase(key);
  const auto shown = shown_.find(key);
  if (shown != shown_.end() && shown->second == value) return true;
  if (!offer()) {
    // The offer put a default in its place; offer it again next time so
    // that the refusal is reported again.
    shown_.erase(key);
    return false;
  }
  remember_taken(key.second, value);
  shown_[std::move(key)] = value;
  return true;
}

// Acceptance counts per option, not per widget: a colour one cell took as background may wait for
// every other cell, but not as foreground.
bool DayCellLooks::taken_before(const std::string& option, const Value& value) const {
  return std::find(taken_.begin(), taken_.end(), std::make_pair(option, value)) != taken_.end();
}

void DayCellLooks::remember_taken(const std::string& option, const Value& value) {
  if (!taken_before(option, value)) taken_.emplace_back(option, value);
}

void DayCellLooks::apply_pending() {
  tk::Interp& in = tk::Interp::current();
  auto it = pending_.begin();
  while (it != pending_.end()) {
    const std::string& widget = it->first.first;
    tk::Words words{widget, "configure"};
    std::vector<std::map<Key, Value>::iterator> changed;
    // The map sorts by widget first, so a widget's options are neighbours: two cells with two
    // changed options each make two calls, not four. This loop moves `it` on, so the `continue`
    // below cannot stall.
    for (; it != pending_.end() && it->first.first == widget; ++it) {
      const auto shown = shown_.find(it->first);
      if (shown != shown_.end() && shown->second == it->second) continue;
      words.emplace_back(it->first.second);
      words.push_back(tk::value_word(it->second));
      changed.push_back(it);
    }
    if (changed.empty()) continue;
    if (in.try_call(words)) {
      for (auto c : changed) shown_[c->first] = c->second;
      continue;
    }
    // Values Tk took before do not fail; should one, the rest still go in.
    for (auto c : changed) {
      if (in.try_call({widget, "configure", c->first.second, tk::value_word(c->second)}))
        shown_[c->first] = c->second;
      else
        shown_.erase(c->first);
    }
  }
  pending_.clear();
}

DayCellLooks::Batch::~Batch() {
  looks_.batch_open_ = false;
  looks_.apply_pending();
}

}  // namespace mobrin
