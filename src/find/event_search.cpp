#include "find/event_search.h"

#include "find/lower_case.h"

namespace mobrin {
namespace {

// Field indexes, in the order mode All joins them.
enum Field { SUMMARY = 0, DESCRIPTION = 1, CATEGORY = 2, CALENDAR = 3 };

const std::string& field_text(const EventData& record, int index) {
  switch (index) {
    case SUMMARY: return record.summary;
    case DESCRIPTION: return record.description;
    case CATEGORY: return record.category;
    default: return record.calendar;
  }
}

int field_of(FindMode mode) {
  switch (mode) {
    case FindMode::Summary: return SUMMARY;
    case FindMode::Description: return DESCRIPTION;
    case FindMode::Category: return CATEGORY;
    default: return CALENDAR;
  }
}

}  // namespace

std::optional<FindMode> find_mode_from_name(std::string_view name) {
  for (std::size_t i = 0; i < FIND_MODE_NAMES.size(); ++i)
    if (name == FIND_MODE_NAMES[i]) return static_cast<FindMode>(i);
  return std::nullopt;
}

const char* find_mode_name(FindMode mode) { return FIND_MODE_NAMES[static_cast<int>(mode)]; }

const std::string& EventSearcher::lowered_field(const EventDataPtr& record, int index,
                                                const std::string& field) {
  RecordCache& entry = cache_[record.get()];
  // A dead owner means the address now belongs to another record.
  if (entry.owner.expired() || entry.owner.lock() != record) {
    entry = RecordCache{};
    entry.owner = record;
  }
  LoweredField& kept = entry.fields[index];
  if (!kept.set || kept.original != field) {
    kept.lowered = unicode_lower(field);
    kept.original = field;
    kept.set = true;
  }
  return kept.lowered;
}

bool EventSearcher::field_matches(const EventDataPtr& record, int index,
                                  const std::string& field, std::string_view needle,
                                  bool needle_ascii) {
  // ASCII letters of the field lower-case byte by byte whatever surrounds
  // them, so a hit found this way is a hit of the full lower-casing.
  if (needle_ascii && find_ascii_nocase(field, needle) != std::string_view::npos) return true;
  // Pure ASCII text lowers to pure ASCII: nothing more can match.
  if (ascii_only(field)) return false;
  // Other letters may lower to a needle's letters (the Kelvin sign to "k").
  return std::string_view(lowered_field(record, index, field)).find(needle) !=
         std::string_view::npos;
}

bool EventSearcher::all_joined_matches(const EventDataPtr& record, std::string_view needle) {
  std::string joined;
  for (int index = SUMMARY; index <= CALENDAR; ++index) {
    const std::string& field = field_text(*record, index);
    if (index != SUMMARY) joined += '\n';
    joined += ascii_only(field) ? unicode_lower(field) : lowered_field(record, index, field);
  }
  return joined.find(needle) != std::string::npos;
}

std::vector<FindMatch> EventSearcher::search(const EventsTableMap& table, std::string_view text,
                                             FindMode mode) {
  const std::string needle = unicode_lower(text);
  const bool needle_ascii = ascii_only(needle);
  // Without a newline in the needle a hit in the joined subject lies inside
  // one field, so the fields can be searched one by one without joining.
  const bool join = mode == FindMode::All && needle.find('\n') != std::string::npos;
  std::vector<FindMatch> matches;
  std::size_t records = 0;
  for (const auto& [date, dayevents] : table) {
    for (const auto& [uid, record] : dayevents) {
      ++records;
      if (!record) continue;
      bool hit = false;
      if (needle.empty()) {
        hit = true;
      } else if (join) {
        hit = all_joined_matches(record, needle);
      } else if (mode == FindMode::All) {
        for (int index = SUMMARY; index <= CALENDAR && !hit; ++index)
          hit = field_matches(record, index, field_text(*record, index), needle, needle_ascii);
      } else {
        const int index = field_of(mode);
        hit = field_matches(record, index, field_text(*record, index), needle, needle_ascii);
      }
      if (hit) matches.push_back({date.year, date.month, date.day, record->calendar});
    }
  }
  prune(records);
  return matches;
}

void EventSearcher::prune(std::size_t records_in_table) {
  // Entries of deleted records go once they clearly outnumber the live ones.
  if (cache_.size() <= 2 * records_in_table + 64) return;
  std::erase_if(cache_, [](const auto& item) { return item.second.owner.expired(); });
}

std::vector<FindMatch> search_events(std::string_view text, FindMode mode) {
  static EventSearcher searcher;
  return searcher.search(EventsTable, text, mode);
}

}  // namespace mobrin
