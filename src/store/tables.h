#pragma once
// The three process-wide tables of the store. They are created empty at
// start-up, never replaced, and changed only by the store's operations.
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ordered_pairs.h"
#include "ical/component.h"
#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

// A small mapping that keeps insertion order (tables are small per key).
template <class K, class V>
class OrderedMap {
 public:
  using Entry = std::pair<K, V>;
  V* find(const K& k) {
    for (auto& e : items_)
      if (e.first == k) return &e.second;
    return nullptr;
  }
  const V* find(const K& k) const {
    for (const auto& e : items_)
      if (e.first == k) return &e.second;
    return nullptr;
  }
  bool contains(const K& k) const { return find(k) != nullptr; }
  // Inserts at the end, or replaces the value in place (keeping position).
  void set(const K& k, V v) { insert_or_replace(items_, k, std::move(v)); }
  // Inserts at the end a key the caller knows is not there yet (no search:
  // filling a day of very many events).
  void append_new(const K& k, V v) { items_.emplace_back(k, std::move(v)); }
  bool erase(const K& k) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
      if (it->first == k) {
        items_.erase(it);
        return true;
      }
    return false;
  }
  // Removes every entry for which pred(key, value) holds, in one pass.
  template <class Pred>
  void erase_if(Pred pred) {
    std::erase_if(items_, [&pred](const Entry& e) { return pred(e.first, e.second); });
  }
  V& at(const K& k);
  const V& at(const K& k) const;
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<Entry> items_;
};

template <class K, class V>
V& OrderedMap<K, V>::at(const K& k) {
  if (V* v = find(k)) return *v;
  throw std::out_of_range("no such key");
}
template <class K, class V>
const V& OrderedMap<K, V>::at(const K& k) const {
  if (const V* v = find(k)) return *v;
  throw std::out_of_range("no such key");
}

// uid -> record, in load order then order of addition.
using DayEvents = OrderedMap<std::string, EventDataPtr>;

// The tables' types, named once for every holder of a table or a copy of one.
using CalendarsTableMap = OrderedMap<std::string, ical::ComponentPtr>;  // file name -> calendar
using EventsTableMap = std::unordered_map<Edate, DayEvents, EdateHash>;  // start date -> events
using CalendarsDirtyMap = OrderedMap<std::string, bool>;                // file name -> changed

extern CalendarsTableMap CalendarsTable;
extern EventsTableMap EventsTable;
extern CalendarsDirtyMap CalendarsDirty;

}  // namespace mobrin
