#include "store/merge_event.h"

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

MergeConflict make_conflict(const std::string& key, MergeConflict::Kind kind, const Component* mine,
                            const Component* theirs) {
  MergeConflict c{key, kind, "", "", conflict_versions(mine, theirs)};
  const Component* shown = mine ? mine : theirs;
  const Property* summary = mine && mine->find("SUMMARY") ? mine->find("SUMMARY") : nullptr;
  if (!summary && theirs) summary = theirs->find("SUMMARY");
  if (summary) c.summary = ical::text_unescape(summary->value());
  if (const Property* start = shown->find("DTSTART"))
    if (auto d = ical::parse_date_or_datetime(start->value())) c.date = Edate::from_datetime(*d).as_string();
  return c;
}

}  // namespace

std::string match_key(const Component& ev) {
  // UID and RECURRENCE-ID, first of each, in one pass: find() per name
  // would walk every event's lines twice.
  const Property* uid = nullptr;
  const Property* rid = nullptr;
  for (const auto& item : ev.items()) {
    const auto* p = std::get_if<Property>(&item);
    if (!p || p->verbatim()) continue;
    const std::string_view n = p->name();
    if (!uid && n.size() == 3 && ical::iequals(n, "UID")) uid = p;
    else if (!rid && n.size() == 13 && ical::iequals(n, "RECURRENCE-ID")) rid = p;
  }
  // Without a UID only the whole text can match an event.
  if (!uid) return "\n(no UID)\n" + ical::serialize(ev);
  std::string key;
  key.reserve(uid->value().size() + 1 + (rid ? rid->value().size() : 0));
  key.append(uid->value()).append("\n");
  if (rid) key.append(rid->value());
  return key;
}

ComponentPtr ConflictChooser::settle(const std::string& key, MergeConflict::Kind kind, const ComponentPtr& mine,
                                     const ComponentPtr& theirs) {
  conflicts_.push_back(make_conflict(key, kind, mine.get(), theirs.get()));
  const auto choice = choices_.find(key);
  if (choice == choices_.end()) {
    unsettled_ = true;
    return theirs;
  }
  return choice->second == MergeSide::Mine ? mine : theirs;
}

ComponentPtr merged_event(const std::string& key, const ComponentPtr* base, const ComponentPtr* mine,
                          const ComponentPtr* theirs, ConflictChooser& chooser) {
  using Kind = MergeConflict::Kind;
  if (!theirs) {
    if (!mine) return nullptr;  // deleted on both sides
    if (!base) return *mine;    // added here
    return same_event(**base, **mine) ? nullptr : chooser.settle(key, Kind::ChangedHereDeletedThere, *mine, nullptr);
  }
  if (base && mine) {
    // Most events are the same lines on every side (and a base read in
    // part holds the file's own objects): one comparison tells.
    const bool same_lines = ical::same_tree(**mine, **theirs);
    const bool base_is_theirs = base->get() == theirs->get();
    const bool mine_changed = !(base_is_theirs && same_lines) && !same_event(**base, **mine);
    const bool theirs_changed = !base_is_theirs && !same_event(**base, **theirs);
    if (mine_changed && !theirs_changed) return *mine;
    if (mine_changed && !same_lines && !same_event(**mine, **theirs))
      return chooser.settle(key, Kind::BothChanged, *mine, *theirs);
    if (!mine_changed && !theirs_changed && same_lines) return *mine;  // its record stays
    return *theirs;
  }
  if (mine)  // added on both sides
    return same_event(**mine, **theirs) ? *theirs : chooser.settle(key, Kind::BothAdded, *mine, *theirs);
  if (base)  // deleted here
    return same_event(**base, **theirs) ? nullptr
                                        : chooser.settle(key, Kind::DeletedHereChangedThere, nullptr, *theirs);
  return *theirs;  // added there
}

}  // namespace mobrin
