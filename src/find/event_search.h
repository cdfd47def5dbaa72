#pragma once
// The Find search: every event of the events table whose chosen field holds
// the search text, ignoring case by full Unicode lower-casing. Reads the
// live table, so events added, changed or deleted in this run are found as
// they now stand. No Tk here.
#include <array>
#include <compare>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/tables.h"

namespace mobrin {

enum class FindMode { Summary, Description, Category, Calendar, All };

// The field menu's choices, in menu order.
inline constexpr std::array<const char*, 5> FIND_MODE_NAMES = {"Summary", "Description",
                                                               "Category", "Calendar", "All"};
std::optional<FindMode> find_mode_from_name(std::string_view name);
const char* find_mode_name(FindMode mode);

// One matching event: the date it is filed under (or the day the windows
// show it on, see ShownDay) and its calendar file name. Ordered by year,
// month, day, then calendar name.
struct FindMatch {
  int year = 0;
  int month = 0;
  int day = 0;
  std::string calendar;
  std::string summary = {};  // only when the search was asked for summaries
  auto operator<=>(const FindMatch&) const = default;
};

// Gives the day the windows show a matching record on, from the record and
// its table date; the matches then carry that day, so a pick goes where the
// event is seen.
using ShownDay = std::function<Edate(const EventData&, const Edate&)>;

// Runs searches over a table. It keeps the lower-cased text of fields that
// are not pure ASCII between searches; a kept text is used only while the
// record's field still reads the same, so in-place edits are seen.
class EventSearcher {
 public:
  // One match per matching event, in table order (every date, then every
  // record filed under it). An empty text matches every event. In mode All
  // the subject is summary, description, category and calendar joined by
  // newlines. With `with_summaries` each match also carries the event's
  // summary. Throws std::runtime_error only when lower-casing fails.
  std::vector<FindMatch> search(const EventsTableMap& table, std::string_view text,
                                FindMode mode, const ShownDay& shown_day = nullptr,
                                bool with_summaries = false);

  // Number of records whose lowered texts are kept (for tests).
  std::size_t cached_records() const { return cache_.size(); }

 private:
  // A field's text as last seen followed by its lowered form, in one
  // buffer so the staleness check and the search read adjacent memory.
  struct LoweredField {
    bool set = false;
    std::size_t split = 0;
    std::string texts;
    std::string_view original() const { return std::string_view(texts).substr(0, split); }
    std::string_view lowered() const { return std::string_view(texts).substr(split); }
  };
  struct RecordCache {
    std::weak_ptr<EventData> owner;  // only to drop entries of dead records
    std::array<LoweredField, 4> fields;
  };

  // The lowered form of a field that is not pure ASCII, refreshed when the
  // field no longer reads as it did.
  std::string_view lowered_field(RecordCache& entry, int index, const std::string& field);
  RecordCache& entry_for(const EventDataPtr& record);
  bool record_matches(const EventDataPtr& record, int first, int last, std::string_view needle,
                      bool needle_ascii);
  bool all_joined_matches(const EventDataPtr& record, std::string_view needle);
  void prune(std::size_t records_in_table);

  std::unordered_map<const EventData*, RecordCache> cache_;
  // The records of the table being searched, kept between searches so that
  // its memory is warm (fresh memory costs page faults).
  struct Item {
    const Edate* date;
    const EventDataPtr* record;
  };
  std::vector<Item> items_;
};

// The search over the program's EventsTable, with one searcher for the run.
std::vector<FindMatch> search_events(std::string_view text, FindMode mode,
                                     const ShownDay& shown_day = nullptr, bool with_summaries = false);

}  // namespace mobrin
