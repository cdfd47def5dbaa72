#include "store/merge.h"

#include <algorithm>
#include <unordered_map>
#include <variant>

#include "ical/datetime.h"
#include "ical/text.h"
#include "ical/write.h"
#include "store/edate.h"

namespace mobrin {
namespace {

using ical::Component;
using ical::ComponentPtr;
using ical::Property;

bool is_event(const Component::Item& item) {
  const auto* c = std::get_if<ComponentPtr>(&item);
  return c && (*c)->name() == "VEVENT";
}

std::string match_key(const Component& ev) {
  const Property* uid = ev.find("UID");
  // Without a UID only the whole text can match an event.
  if (!uid) return "\n(no UID)\n" + ical::serialize(ev);
  const Property* rid = ev.find("RECURRENCE-ID");
  return std::string(uid->value()) + "\n" + (rid ? std::string(rid->value()) : std::string());
}

// Events by key in file order; a key met again gets "#n" (n from 2).
struct EventIndex {
  std::unordered_map<std::string, const Component*> by_key;
  std::vector<std::pair<std::string, ComponentPtr>> in_order;
};

EventIndex index_events(const Component& cal) {
  EventIndex out;
  std::unordered_map<std::string, int> seen;
  for (const auto& item : cal.items()) {
    if (!is_event(item)) continue;
    const ComponentPtr& ev = std::get<ComponentPtr>(item);
    std::string key = match_key(*ev);
    if (int n = ++seen[key]; n > 1) key += "#" + std::to_string(n);
    out.by_key.emplace(key, ev.get());
    out.in_order.emplace_back(std::move(key), ev);
  }
  return out;
}

const Component* find(const EventIndex& index, const std::string& key) {
  auto it = index.by_key.find(key);
  return it == index.by_key.end() ? nullptr : it->second;
}

std::vector<std::string_view> sorted_lines(const Component& c) {
  std::vector<std::string_view> lines;
  for (const auto& item : c.items())
    if (const auto* p = std::get_if<Property>(&item)) lines.push_back(p->line());
  std::sort(lines.begin(), lines.end());
  return lines;
}

MergeConflict make_conflict(const std::string& key, MergeConflict::Kind kind, const Component* mine,
                            const Component* theirs) {
  MergeConflict c{key, kind, "", ""};
  const Component* shown = mine ? mine : theirs;
  const Property* summary = mine && mine->find("SUMMARY") ? mine->find("SUMMARY") : nullptr;
  if (!summary && theirs) summary = theirs->find("SUMMARY");
  if (summary) c.summary = ical::text_unescape(summary->value());
  if (const Property* start = shown->find("DTSTART"))
    if (auto d = ical::parse_date_or_datetime(start->value())) c.date = Edate::from_datetime(*d).as_string();
  return c;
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
                            const std::map<std::string, MergeSide>& choices) {
  const EventIndex b = index_events(base);
  const EventIndex m = index_events(mine);
  const EventIndex t = index_events(theirs);
  MergeResult result;
  // The file's calendar: its properties, components and trailer; events
  // are shared, so the copy costs only the calendar's own lines.
  auto merged = std::make_shared<Component>(theirs);
  bool unsettled = false;

  // The event a conflict keeps: the chosen side's, or none.
  auto settle = [&](const std::string& key, MergeConflict::Kind kind, const ComponentPtr& mine_ev,
                    const ComponentPtr& theirs_ev) -> ComponentPtr {
    result.conflicts.push_back(make_conflict(key, kind, mine_ev.get(), theirs_ev.get()));
    auto choice = choices.find(key);
    if (choice == choices.end()) {
      unsettled = true;
      return theirs_ev;
    }
    return choice->second == MergeSide::Mine ? mine_ev : theirs_ev;
  };
  auto shared_mine = [&](const std::string& key) -> ComponentPtr {
    for (const auto& [k, ev] : m.in_order)
      if (k == key) return ev;
    return nullptr;
  };

  // The file's events, in its order: kept, replaced by mine, or removed.
  for (const auto& [key, theirs_ev] : t.in_order) {
    const Component* base_ev = find(b, key);
    const Component* mine_ev = find(m, key);
    ComponentPtr keep = theirs_ev;
    if (base_ev && mine_ev) {
      const bool mine_changed = !same_event(*base_ev, *mine_ev);
      const bool theirs_changed = !same_event(*base_ev, *theirs_ev);
      if (mine_changed && !theirs_changed)
        keep = shared_mine(key);
      else if (mine_changed && !same_event(*mine_ev, *theirs_ev))
        keep = settle(key, MergeConflict::Kind::BothChanged, shared_mine(key), theirs_ev);
    } else if (mine_ev) {  // added on both sides
      if (!same_event(*mine_ev, *theirs_ev))
        keep = settle(key, MergeConflict::Kind::BothAdded, shared_mine(key), theirs_ev);
    } else if (base_ev) {  // deleted here
      keep = same_event(*base_ev, *theirs_ev)
                 ? nullptr
                 : settle(key, MergeConflict::Kind::DeletedHereChangedThere, nullptr, theirs_ev);
    }
    if (!keep)
      merged->remove_child(theirs_ev.get());
    else if (keep != theirs_ev)
      merged->replace_child(theirs_ev.get(), keep);
  }
  // Mine's events the file does not hold: added here, or deleted there.
  for (const auto& [key, mine_ev] : m.in_order) {
    if (find(t, key)) continue;
    const Component* base_ev = find(b, key);
    ComponentPtr keep = mine_ev;
    if (base_ev)
      keep = same_event(*base_ev, *mine_ev)
                 ? nullptr
                 : settle(key, MergeConflict::Kind::ChangedHereDeletedThere, mine_ev, nullptr);
    if (keep) merged->add_child(keep);
  }
  if (!unsettled) result.calendar = std::move(merged);
  return result;
}

}  // namespace mobrin
