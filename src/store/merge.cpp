#include "store/merge.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <variant>

#include "ical/datetime.h"
#include "ical/text.h"
#include "ical/write.h"
#include "store/edate.h"
#include "store/merge_event.h"

namespace mobrin {
namespace {

using ical::Component;
using ical::ComponentPtr;
using ical::Property;

bool is_event(const Component::Item& item) {
  const auto* c = std::get_if<ComponentPtr>(&item);
  return c && (*c)->name() == "VEVENT";
}

// Events by key in file order; a key met again gets "#n" (n from 2). An
// open-addressing table of positions finds a key: a large calendar's
// merge looks up every event of three trees, and a node per key would cost
// more than the comparisons. The trees outlive the index.
class EventIndex {
 public:
  struct Entry {
    std::string_view natural;  // match_key's
    std::size_t natural_hash;
    std::string_view key;  // with "#n" for a repeat
    std::size_t hash;
    const ComponentPtr* event;
  };

  // `known` is an index of a tree that may share event objects with `cal`
  // (the base read in part holds the file's own): their keys are not made
  // again.
  explicit EventIndex(const Component& cal, const EventIndex* known = nullptr) {
    std::size_t count = 0;
    for (const auto& item : cal.items()) count += is_event(item);
    in_order_.reserve(count);
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    slots_.assign(size, 0);
    std::unordered_map<std::string_view, int> repeats;  // only for keys met again
    // The shared events are the known tree's head and tail, in its order.
    std::size_t next_known = 0, index = 0;
    for (const auto& item : cal.items()) {
      if (!is_event(item)) continue;
      const ComponentPtr& ev = std::get<ComponentPtr>(item);
      Entry e{};
      e.event = &ev;
      const Entry* shared = nullptr;
      if (known) {
        const auto& k = known->in_order_;
        const std::size_t from_end = count - index;
        if (next_known < k.size() && k[next_known].event->get() == ev.get())
          shared = &k[next_known++];
        else if (from_end <= k.size() && k[k.size() - from_end].event->get() == ev.get())
          shared = &k[k.size() - from_end];
      }
      ++index;
      if (shared) {
        e.natural = shared->natural;
        e.natural_hash = shared->natural_hash;
      } else {
        e.natural = keys_.emplace_back(match_key(*ev));
        e.natural_hash = std::hash<std::string_view>{}(e.natural);
      }
      e.key = e.natural;
      e.hash = e.natural_hash;
      if (position(e.key, e.hash) != kNone) {
        int& n = repeats[e.natural];
        if (n == 0) n = 1;
        e.key = keys_.emplace_back(std::string(e.natural) + "#" + std::to_string(++n));
        e.hash = std::hash<std::string_view>{}(e.key);
      }
      // A key that is also another's repeat ("#2" in a RECURRENCE-ID) is
      // found as the first; the event stays in the order all the same.
      const bool first = position(e.key, e.hash) == kNone;
      in_order_.push_back(e);
      if (first) slots_[free_slot(e.hash)] = in_order_.size();
    }
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const std::vector<Entry>& in_order() const { return in_order_; }

  // Where the entry with `key` is in in_order; `guess` is tried first, as
  // the three trees mostly hold their events in the same order.
  std::size_t position(std::string_view key, std::size_t hash, std::size_t guess = kNone) const {
    if (guess < in_order_.size() && in_order_[guess].hash == hash && in_order_[guess].key == key)
      return guess;
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const std::size_t at = slots_[i];
      if (at == 0) return kNone;
      const Entry& e = in_order_[at - 1];
      if (e.hash == hash && e.key == key) return at - 1;
    }
  }

 private:
  std::size_t free_slot(std::size_t hash) const {
    std::size_t i = hash & (slots_.size() - 1);
    while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
    return i;
  }

  std::deque<std::string> keys_;  // the keys made here (a deque never moves them)
  std::vector<Entry> in_order_;
  std::vector<std::size_t> slots_;  // 1 + position in in_order_, 0 for none
};

std::vector<std::string_view> sorted_lines(const Component& c) {
  std::vector<std::string_view> lines;
  for (const auto& item : c.items())
    if (const auto* p = std::get_if<Property>(&item)) lines.push_back(p->line());
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

bool same_event(const Component& a, const Component& b) {
  if (&a == &b || ical::same_tree(a, b)) return true;  // most events: the same lines in order
  if (a.name() != b.name() || a.begin_line() != b.begin_line() || a.end_line() != b.end_line())
    return false;
  if (sorted_lines(a) != sorted_lines(b)) return false;
  std::vector<const Component*> ca, cb;
  for (const auto& item : a.items())
    if (const auto* c = std::get_if<ComponentPtr>(&item)) ca.push_back(c->get());
  for (const auto& item : b.items())
    if (const auto* c = std::get_if<ComponentPtr>(&item)) cb.push_back(c->get());
  if (ca.size() != cb.size()) return false;
  for (std::size_t i = 0; i < ca.size(); ++i)
    if (!same_event(*ca[i], *cb[i])) return false;
  return true;
}

const char* conflict_kind_text(MergeConflict::Kind kind) {
  switch (kind) {
    case MergeConflict::Kind::BothChanged: return "changed here and in the file";
    case MergeConflict::Kind::BothAdded: return "added here and in the file, differently";
    case MergeConflict::Kind::ChangedHereDeletedThere: return "changed here, deleted in the file";
    case MergeConflict::Kind::DeletedHereChangedThere: return "deleted here, changed in the file";
  }
  return "";
}

MergeResult merge_calendars(const Component& base, const Component& mine, const Component& theirs,
                            const std::map<std::string, MergeSide>& choices,
                            const std::vector<std::string>& set_here) {
  const EventIndex t(theirs);
  const EventIndex b(base, &t);
  const EventIndex m(mine);
  MergeResult result;
  ConflictChooser chooser(choices, result.conflicts);
  // The event of `index` with the key of `e`, looked for first at `next`,
  // which then moves past it.
  auto find = [](const EventIndex& index, const EventIndex::Entry& e, std::size_t& next) -> const ComponentPtr* {
    const std::size_t at = index.position(e.key, e.hash, next);
    if (at == EventIndex::kNone) return nullptr;
    next = at + 1;
    return index.in_order()[at].event;
  };

  // The file's events, in its order: kept, replaced by mine, or removed.
  std::vector<ComponentPtr> kept;  // for each of the file's events, in its order
  kept.reserve(t.in_order().size());
  std::vector<bool> in_theirs(m.in_order().size());
  std::size_t next_b = 0, next_m = 0;
  for (const EventIndex::Entry& e : t.in_order()) {
    const ComponentPtr* base_ev = find(b, e, next_b);
    const ComponentPtr* mine_ev = find(m, e, next_m);
    if (mine_ev) in_theirs[next_m - 1] = true;
    kept.push_back(merged_event(std::string(e.key), base_ev, mine_ev, e.event, chooser));
  }
  // The file's calendar: its properties, components and trailer; events
  // are shared, so the copy costs only the calendar's own lines.
  auto merged = std::make_shared<Component>(theirs);
  std::size_t next_event = 0;
  merged->replace_children([&](const ComponentPtr& child) {
    return child->name() == "VEVENT" ? kept[next_event++] : child;
  });
  // Calendar properties the user set here (a name, a colour) are newer
  // than the file's.
  for (const std::string& name : set_here) {
    const std::vector<const Property*> wanted = mine.find_all(name);
    if (wanted.empty()) {
      merged->remove_all(name);
      continue;
    }
    merged->replace(*wanted.front());
    for (std::size_t i = 1; i < wanted.size(); ++i) merged->add(*wanted[i]);
  }
  // Mine's events the file does not hold: added here, or deleted there.
  next_b = 0;
  for (std::size_t i = 0; i < m.in_order().size(); ++i) {
    if (in_theirs[i]) continue;
    const EventIndex::Entry& e = m.in_order()[i];
    if (ComponentPtr keep = merged_event(std::string(e.key), find(b, e, next_b), e.event, nullptr, chooser))
      merged->add_child(std::move(keep));
  }
  if (!chooser.unsettled()) result.calendar = std::move(merged);
  return result;
}

}  // namespace mobrin
