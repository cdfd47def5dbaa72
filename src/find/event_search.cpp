#include "find/event_search.h"

#include "base/unicode_case.h"
#include "find/find_ascii_nocase.h"
#include "store/hidden_calendars.h"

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

// How far ahead the search loop asks for a record, and for its texts.
constexpr std::size_t RECORD_AHEAD = 16;
constexpr std::size_t TEXT_AHEAD = 8;

inline void prefetch(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

}  // namespace

std::optional<FindMode> find_mode_from_name(std::string_view name) {
  for (std::size_t i = 0; i < FIND_MODE_NAMES.size(); ++i)
    if (name == FIND_MODE_NAMES[i]) return static_cast<FindMode>(i);
  return std::nullopt;
}

const char* find_mode_name(FindMode mode) { return FIND_MODE_NAMES[static_cast<int>(mode)]; }

EventSearcher::RecordCache& EventSearcher::entry_for(const EventDataPtr& record) {
  RecordCache& entry = cache_[record.get()];
  // A new record at a dead one's address: the kept texts are compared
  // before use anyway, so only the owner needs replacing.
  if (entry.owner.expired()) entry.owner = record;
  return entry;
}

std::string_view EventSearcher::lowered_field(RecordCache& entry, int index,
                                              const std::string& field) {
  LoweredField& kept = entry.fields[index];
  if (!kept.set || kept.original() != field) {
    kept.texts = field;
    kept.texts += unicode_lower(field);
    kept.split = field.size();
    kept.set = true;
  }
  return kept.lowered();
}

bool EventSearcher::record_matches(const EventDataPtr& record, int first, int last,
                                   std::string_view needle, bool needle_ascii) {
  // Fields whose text is not pure ASCII, for the second step.
  bool other[4] = {false, false, false, false};
  bool any_other = false;
  for (int index = first; index <= last; ++index) {
    const std::string& field = field_text(*record, index);
    if (needle_ascii) {
      // ASCII letters lower-case byte by byte whatever surrounds them, so a
      // hit found this way is a hit of the full lower-casing.
      bool ascii = false;
      if (find_ascii_nocase(field, needle, &ascii) != std::string_view::npos) return true;
      other[index] = !ascii && may_lower_to_ascii(field);
    } else {
      // Pure ASCII text lowers to pure ASCII and cannot hold the needle.
      other[index] = !is_ascii(field);
    }
    any_other = any_other || other[index];
  }
  if (!any_other) return false;
  // Other letters may lower to the needle's (the Kelvin sign to "k"); an
  // ASCII needle needs the lowered text only for the two that do.
  RecordCache& entry = entry_for(record);
  for (int index = first; index <= last; ++index)
    if (other[index] &&
        lowered_field(entry, index, field_text(*record, index)).find(needle) !=
            std::string_view::npos)
      return true;
  return false;
}

bool EventSearcher::all_joined_matches(const EventDataPtr& record, std::string_view needle) {
  std::string joined;
  for (int index = SUMMARY; index <= CALENDAR; ++index) {
    const std::string& field = field_text(*record, index);
    if (index != SUMMARY) joined += '\n';
    if (is_ascii(field))
      joined += unicode_lower(field);
    else
      joined += lowered_field(entry_for(record), index, field);
  }
  return joined.find(needle) != std::string::npos;
}

std::vector<FindMatch> EventSearcher::search(const EventsTableMap& table, std::string_view text,
                                             FindMode mode, const ShownDay& shown_day, bool with_summaries) {
  const std::string needle = unicode_lower(text);
  const bool needle_ascii = is_ascii(needle);
  // Without a newline in the needle a hit in the joined subject lies inside
  // one field, so the fields can be searched one by one without joining.
  const bool join = mode == FindMode::All && needle.find('\n') != std::string::npos;
  const int first = mode == FindMode::All ? SUMMARY : field_of(mode);
  const int last = mode == FindMode::All ? CALENDAR : first;
  // The records in table order, so that the loop can ask for the memory of
  // records a few steps ahead: their texts are scattered over the heap, and
  // the waits for them then overlap instead of adding up.
  std::vector<Item>& items = items_;
  items.clear();
  const bool some_hidden = any_calendar_hidden();
  for (const auto& [date, dayevents] : table)
    for (const auto& [uid, record] : dayevents)
      if (record && !(some_hidden && calendar_hidden(record->calendar))) items.push_back({&date, &record});
  const std::size_t records = items.size();
  std::size_t hits = 0;  // the matching items are moved to the front
  for (std::size_t i = 0; i < records; ++i) {
    if (i + RECORD_AHEAD < records) prefetch(items[i + RECORD_AHEAD].record->get());
    if (i + TEXT_AHEAD < records) {
      const EventData& ahead = **items[i + TEXT_AHEAD].record;
      for (int index = first; index <= last; ++index) prefetch(field_text(ahead, index).data());
    }
    const EventDataPtr& record = *items[i].record;
    const bool hit = needle.empty() ? true
                     : join         ? all_joined_matches(record, needle)
                                    : record_matches(record, first, last, needle, needle_ascii);
    if (hit) items[hits++] = items[i];
  }
  // Made at its final size: a growing list of many matches costs copies
  // and page faults.
  std::vector<FindMatch> matches;
  matches.reserve(hits);
  for (std::size_t i = 0; i < hits; ++i) {
    const EventData& record = **items[i].record;
    const Edate date = shown_day ? shown_day(record, *items[i].date) : *items[i].date;
    matches.push_back({date.year, date.month, date.day, record.calendar,
                       with_summaries ? record.summary : std::string()});
  }
  items.clear();  // no pointers into the table outlive the search
  prune(records);
  return matches;
}

void EventSearcher::prune(std::size_t records_in_table) {
  // Entries of deleted records go once they clearly outnumber the live ones.
  if (cache_.size() <= 2 * records_in_table + 64) return;
  std::erase_if(cache_, [](const auto& item) { return item.second.owner.expired(); });
}

std::vector<FindMatch> search_events(std::string_view text, FindMode mode, const ShownDay& shown_day,
                                     bool with_summaries) {
  static EventSearcher searcher;
  return searcher.search(EventsTable, text, mode, shown_day, with_summaries);
}

}  // namespace mobrin
