#include "store/merge_stretch.h"

#include <algorithm>
#include <cstring>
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

// The events of one side's stretch, read as a calendar of their own; null
// when it holds anything else or does not read alone.
ComponentPtr read_stretch(std::string_view stretch) {
  std::string text;
  text.reserve(stretch.size() + 32);
  text.append("BEGIN:VCALENDAR\r\n").append(stretch).append("END:VCALENDAR\r\n");
  ComponentPtr read;
  try {
    read = ical::parse_calendar(std::move(text));
  } catch (const ical::ParseError&) {
    return nullptr;  // the whole file's parse decides what is wrong
  }
  if (!read->trailer().empty()) return nullptr;  // the calendar ended inside
  for (const auto& item : read->items()) {
    const auto* c = std::get_if<ComponentPtr>(&item);
    if (!c || (*c)->name() != "VEVENT") return nullptr;  // the calendar's own lines
  }
  return read;
}

const Property* uid_of(const Component& event) {
  for (const auto& item : event.items())
    if (const auto* p = std::get_if<Property>(&item); p && !p->verbatim() && p->name() == "UID") return p;
  return nullptr;
}

// A stretch's events by key, in order; false when a key is met twice or an
// event has no UID (such keys depend on the whole file).
bool index_stretch(const Component& stretch, std::vector<std::pair<std::string, ComponentPtr>>& out,
                   std::unordered_map<std::string, std::size_t>& by_key) {
  for (const auto& item : stretch.items()) {
    const ComponentPtr& event = std::get<ComponentPtr>(item);
    if (!uid_of(*event)) return false;
    std::string key = match_key(*event);
    if (!by_key.emplace(key, out.size()).second) return false;
    out.emplace_back(std::move(key), event);
  }
  return true;
}

std::string loaded_uid(const Property& uid) {
  return uid.value().find('\\') == std::string_view::npos ? std::string(uid.value())
                                                          : ical::text_unescape(uid.value());
}

}  // namespace

std::optional<StretchMerge> merge_changed_stretch(std::string_view base, std::string_view theirs,
                                                  const Component& mine,
                                                  const std::map<std::string, MergeSide>& choices) {
  const std::size_t prefix = common_prefix(base, theirs);
  if (prefix == 0 || (prefix == base.size() && prefix == theirs.size())) return std::nullopt;
  const std::size_t suffix = common_suffix(base, theirs, std::min(base.size(), theirs.size()) - prefix);
  // The stretch runs from the item holding the last shared byte of the head
  // to the end of the item holding the first shared byte of the tail (or
  // to that byte, where an item starts there in both texts): both cuts are
  // then item starts in either text.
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

  const ComponentPtr base_stretch = read_stretch(base.substr(from, base_to - from));
  const ComponentPtr theirs_stretch = base_stretch ? read_stretch(theirs.substr(from, theirs_to - from)) : nullptr;
  if (!theirs_stretch) return std::nullopt;
  std::vector<std::pair<std::string, ComponentPtr>> base_events, theirs_events;
  std::unordered_map<std::string, std::size_t> base_at, theirs_at;
  if (!index_stretch(*base_stretch, base_events, base_at) || !index_stretch(*theirs_stretch, theirs_events, theirs_at))
    return std::nullopt;

  // Memory's events with the stretch's keys, found by their UIDs first
  // (reading a UID costs far less than making a key); and how many of
  // memory's events hold each of those UIDs.
  std::unordered_map<std::string, int> uid_count;
  std::unordered_set<std::string_view> raw_uids;
  for (const auto* events : {&base_events, &theirs_events})
    for (const auto& [key, event] : *events) {
      const Property& uid = *uid_of(*event);
      raw_uids.insert(uid.value());
      uid_count.emplace(loaded_uid(uid), 0);
    }
  std::unordered_map<std::string, std::size_t> mine_at;  // key -> item index
  const auto& items = mine.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto* c = std::get_if<ComponentPtr>(&items[i]);
    if (!c || (*c)->name() != "VEVENT") continue;
    const Property* uid = uid_of(**c);
    if (!uid) continue;
    const bool escaped = uid->value().find('\\') != std::string_view::npos;
    if (!escaped && !raw_uids.contains(uid->value())) continue;
    if (auto counted = uid_count.find(loaded_uid(*uid)); counted != uid_count.end()) ++counted->second;
    if (!raw_uids.contains(uid->value())) continue;
    std::string key = match_key(**c);
    if (base_at.contains(key)) {
      if (!mine_at.emplace(std::move(key), i).second) return std::nullopt;  // a key memory holds twice
    } else if (theirs_at.contains(key)) {
      // Added here with the key of one added there, or the file holds the
      // key outside the stretch too: the keys of the whole file decide.
      return std::nullopt;
    }
  }
  // Memory's versions of the stretch's events stand together, where the
  // merged ones go.
  std::vector<std::size_t> places;
  for (const auto& [key, at] : mine_at) places.push_back(at);
  std::sort(places.begin(), places.end());
  if (places.empty() || places.back() - places.front() + 1 != places.size()) return std::nullopt;

  StretchMerge out;
  ConflictChooser chooser(choices, out.result.conflicts);
  auto mine_event = [&](const std::string& key) -> const ComponentPtr* {
    const auto found = mine_at.find(key);
    return found == mine_at.end() ? nullptr : &std::get<ComponentPtr>(items[found->second]);
  };
  std::vector<ComponentPtr> merged;  // in the file's order
  for (const auto& [key, event] : theirs_events) {
    const auto b = base_at.find(key);
    const ComponentPtr* base_event = b == base_at.end() ? nullptr : &base_events[b->second].second;
    if (ComponentPtr keep = merged_event(key, base_event, mine_event(key), &event, chooser))
      merged.push_back(std::move(keep));
  }
  // Memory's events the file no longer holds: deleted there, and kept
  // only by the user's choice, which the merge of whole calendars puts
  // after every other event, memory's additions included; this merge
  // leaves that to it.
  for (std::size_t at : places) {
    const ComponentPtr& event = std::get<ComponentPtr>(items[at]);
    const std::string key = match_key(*event);
    if (theirs_at.contains(key)) continue;
    const auto b = base_at.find(key);
    const ComponentPtr* base_event = b == base_at.end() ? nullptr : &base_events[b->second].second;
    if (merged_event(key, base_event, &event, nullptr, chooser)) return std::nullopt;
  }

  std::unordered_set<const Component*> before, after;
  for (std::size_t at : places) before.insert(std::get<ComponentPtr>(items[at]).get());
  auto calendar = std::make_shared<Component>(mine);
  calendar->replace_child_run(places.front(), places.size(), merged);
  for (const ComponentPtr& event : merged) {
    after.insert(event.get());
    if (!before.contains(event.get())) out.came.push_back(event);
  }
  for (std::size_t at : places) {
    const ComponentPtr& event = std::get<ComponentPtr>(items[at]);
    if (!after.contains(event.get())) out.left.push_back(event);
  }
  // How many events hold each UID that changed hands, before and after.
  std::unordered_map<std::string, int> in_result;
  for (const ComponentPtr& event : out.left) --in_result[loaded_uid(*uid_of(*event))];
  for (const ComponentPtr& event : out.came) ++in_result[loaded_uid(*uid_of(*event))];
  out.uids_unshared = std::all_of(in_result.begin(), in_result.end(), [&](const auto& changed) {
    const int held = uid_count.at(changed.first);
    return held <= 1 && held + changed.second <= 1;
  });
  if (!chooser.unsettled()) out.result.calendar = std::move(calendar);
  return out;
}

}  // namespace mobrin
