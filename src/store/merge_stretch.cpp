#include "store/merge_stretch.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "ical/parse.h"
#include "ical/text.h"
#include "store/calendar_layout.h"
#include "store/merge_event.h"
#include "store/text_compare.h"

namespace mobrin {
namespace {

using ical::Component;
using ical::ComponentPtr;
using ical::Property;

const Property* uid_of(const Component& event) {
  for (const auto& item : event.items())
    if (const auto* p = std::get_if<Property>(&item); p && !p->verbatim() && p->name() == "UID") return p;
  return nullptr;
}

// The uid a record is filed under.
std::string loaded_uid(const Property& uid) {
  return uid.value().find('\\') == std::string_view::npos ? std::string(uid.value())
                                                          : ical::text_unescape(uid.value());
}

// One side's stretch: its events in order, each found by its key.
struct SideEvents {
  std::vector<std::pair<std::string, ComponentPtr>> in_order;
  std::unordered_map<std::string, std::size_t> at;

  const ComponentPtr* find(const std::string& key) const {
    const auto found = at.find(key);
    return found == at.end() ? nullptr : &in_order[found->second].second;
  }
};

// The events of one side's stretch, read as a calendar of their own;
// nullopt when it holds anything else, does not read alone, or holds an
// event without a UID or a key twice (such keys depend on the whole file).
std::optional<SideEvents> read_stretch(std::string_view stretch) {
  std::string text;
  text.reserve(stretch.size() + 32);
  text.append("BEGIN:VCALENDAR\r\n").append(stretch).append("END:VCALENDAR\r\n");
  ComponentPtr read;
  try {
    read = ical::parse_calendar(std::move(text));
  } catch (const ical::ParseError&) {
    return std::nullopt;  // the whole file's parse decides what is wrong
  }
  if (!read->trailer().empty()) return std::nullopt;  // the calendar ended inside
  SideEvents side;
  for (const auto& item : read->items()) {
    const auto* c = std::get_if<ComponentPtr>(&item);
    if (!c || (*c)->name() != "VEVENT") return std::nullopt;  // the calendar's own lines
    if (!uid_of(**c)) return std::nullopt;
    std::string key = match_key(**c);
    if (!side.at.emplace(key, side.in_order.size()).second) return std::nullopt;
    side.in_order.emplace_back(std::move(key), *c);
  }
  return side;
}

struct Stretches {
  SideEvents base, theirs;
};

// The one stretch of whole items in which the two texts differ: from the
// item holding the last shared byte of the head to the end of the item
// holding the first shared byte of the tail (or to that byte, where an item
// starts there in both texts), so both cuts are item starts in either text.
std::optional<Stretches> changed_stretch(std::string_view base, std::string_view theirs) {
  const std::size_t prefix = common_prefix(base, theirs);
  if (prefix == 0 || (prefix == base.size() && prefix == theirs.size())) return std::nullopt;
  const std::size_t suffix = common_suffix(base, theirs, std::min(base.size(), theirs.size()) - prefix);
  const std::size_t tail_start = base.size() - suffix;
  const auto layout = scan_calendar_layout(base, tail_start);
  if (!layout) return std::nullopt;
  const auto& bounds = layout->boundaries;
  const auto head_item = std::upper_bound(bounds.begin(), bounds.end(), prefix - 1);
  auto tail_item = std::lower_bound(bounds.begin(), bounds.end(), tail_start);
  const std::size_t shift = theirs.size() - base.size();  // wraps for a shorter file, as offsets add
  if (tail_item != bounds.end() && *tail_item == tail_start && theirs[tail_start + shift - 1] != '\n') ++tail_item;
  if (head_item == bounds.begin() || tail_item == bounds.end()) return std::nullopt;
  const std::size_t from = *(head_item - 1), base_to = *tail_item;
  const std::size_t theirs_to = base_to + shift;
  if (base_to < from || theirs_to < from) return std::nullopt;
  auto base_side = read_stretch(base.substr(from, base_to - from));
  auto theirs_side = base_side ? read_stretch(theirs.substr(from, theirs_to - from)) : std::nullopt;
  if (!theirs_side) return std::nullopt;
  return Stretches{std::move(*base_side), std::move(*theirs_side)};
}

// Memory's events with the base stretch's keys, by key (their item
// indexes), and how many of memory's events hold each UID of either
// stretch. nullopt when memory holds a key twice, or one only the file's
// stretch has (added here with the key of one added there, or the file
// holds the key outside the stretch too): the keys of the whole file decide.
struct MineEvents {
  std::unordered_map<std::string, std::size_t> at;
  std::unordered_map<std::string, int> uid_count;
};

std::optional<MineEvents> find_mine(const Component& mine, const Stretches& s) {
  MineEvents found;
  std::unordered_set<std::string_view> raw_uids;
  for (const SideEvents* side : {&s.base, &s.theirs})
    for (const auto& [key, event] : side->in_order) {
      const Property& uid = *uid_of(*event);
      raw_uids.insert(uid.value());
      found.uid_count.emplace(loaded_uid(uid), 0);
    }
  // Reading a UID costs far less than making a key.
  const auto& items = mine.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto* c = std::get_if<ComponentPtr>(&items[i]);
    if (!c || (*c)->name() != "VEVENT") continue;
    const Property* uid = uid_of(**c);
    if (!uid) continue;
    const bool listed = raw_uids.contains(uid->value());
    if (!listed && uid->value().find('\\') == std::string_view::npos) continue;
    if (auto counted = found.uid_count.find(loaded_uid(*uid)); counted != found.uid_count.end()) ++counted->second;
    if (!listed) continue;
    std::string key = match_key(**c);
    if (s.base.at.contains(key)) {
      if (!found.at.emplace(std::move(key), i).second) return std::nullopt;
    } else if (s.theirs.at.contains(key)) {
      return std::nullopt;
    }
  }
  return found;
}

}  // namespace

std::optional<StretchMerge> merge_changed_stretch(std::string_view base, std::string_view theirs,
                                                  const Component& mine,
                                                  const std::map<std::string, MergeSide>& choices) {
  const auto stretches = changed_stretch(base, theirs);
  if (!stretches) return std::nullopt;
  const auto found = find_mine(mine, *stretches);
  if (!found) return std::nullopt;
  // Memory's versions of the stretch's events stand together, where the
  // merged ones go.
  std::vector<std::size_t> places;
  for (const auto& [key, at] : found->at) places.push_back(at);
  std::sort(places.begin(), places.end());
  if (places.empty() || places.back() - places.front() + 1 != places.size()) return std::nullopt;

  const auto& items = mine.items();
  auto mine_event = [&](const std::string& key) -> const ComponentPtr* {
    const auto at = found->at.find(key);
    return at == found->at.end() ? nullptr : &std::get<ComponentPtr>(items[at->second]);
  };
  StretchMerge out;
  ConflictChooser chooser(choices, out.result.conflicts);
  std::vector<ComponentPtr> merged;  // in the file's order
  for (const auto& [key, event] : stretches->theirs.in_order)
    if (ComponentPtr keep = merged_event(key, stretches->base.find(key), mine_event(key), &event, chooser))
      merged.push_back(std::move(keep));
  // Memory's events the file no longer holds: deleted there, and kept
  // only by the user's choice, which the merge of whole calendars puts
  // after every other event, memory's additions included; this merge
  // leaves that to it.
  for (std::size_t at : places) {
    const ComponentPtr& event = std::get<ComponentPtr>(items[at]);
    const std::string key = match_key(*event);
    if (!stretches->theirs.at.contains(key) &&
        merged_event(key, stretches->base.find(key), &event, nullptr, chooser))
      return std::nullopt;
  }

  auto calendar = std::make_shared<Component>(mine);
  calendar->replace_child_run(places.front(), places.size(), merged);
  std::unordered_set<const Component*> before, after;
  for (std::size_t at : places) before.insert(std::get<ComponentPtr>(items[at]).get());
  for (const ComponentPtr& event : merged) {
    after.insert(event.get());
    if (!before.contains(event.get())) out.came.push_back(event);
  }
  for (std::size_t at : places) {
    const ComponentPtr& event = std::get<ComponentPtr>(items[at]);
    if (!after.contains(event.get())) out.left.push_back(event);
  }
  // How many events hold each UID that changed hands, before and after.
  std::unordered_map<std::string, int> change;
  for (const ComponentPtr& event : out.left) --change[loaded_uid(*uid_of(*event))];
  for (const ComponentPtr& event : out.came) ++change[loaded_uid(*uid_of(*event))];
  out.uids_unshared = std::all_of(change.begin(), change.end(), [&](const auto& c) {
    const int held = found->uid_count.at(c.first);
    return held <= 1 && held + c.second <= 1;
  });
  if (!chooser.unsettled()) out.result.calendar = std::move(calendar);
  return out;
}

}  // namespace mobrin
