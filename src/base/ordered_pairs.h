#pragma once
// Lists of (key, value) pairs kept in the order keys were first given: the
// settings' mappings and the store's small tables.
#include <utility>

namespace mobrin {

// Gives `key` the value `value`: in place of the first pair with that key
// (which keeps its position), or in a pair added at the end.
template <class Pairs, class Key, class V>
void insert_or_replace(Pairs& pairs, const Key& key, V&& value) {
  for (auto& pair : pairs)
    if (pair.first == key) {
      pair.second = std::forward<V>(value);
      return;
    }
  pairs.emplace_back(key, std::forward<V>(value));
}

}  // namespace mobrin
