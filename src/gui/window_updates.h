#pragma once
// One path from a change in the store to every open month window. Whatever
// changed events (a dialog, an in-place edit, a calendar read again) says
// what changed here, and each open window shows it.
#include <string>

#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

struct StoreChange {
  enum class Kind {
    Added,         // `record` was filed under `edate`
    Updated,       // `record`'s texts changed: it now shows `summary` and `category`
    Removed,       // `record` left the store
    SummaryTyped,  // `record`'s summary was typed into entry `typed_in`
    Everything,    // anything may have changed: every window refills its month
  };
  Kind kind = Kind::Everything;
  Edate edate;
  EventDataPtr record;
  std::string summary;
  std::string category;
  std::string typed_in;

  static StoreChange added(const Edate& edate, EventDataPtr record);
  // The texts shown are the record's own unless given.
  static StoreChange updated(EventDataPtr record);
  static StoreChange updated(EventDataPtr record, std::string summary, std::string category);
  static StoreChange removed(EventDataPtr record);
  static StoreChange summary_typed(EventDataPtr record, std::string entry);
  static StoreChange everything();
};

// Tells every open month window, main window first, what changed. A window
// that closes meanwhile is still told safely (the list is copied first).
void notify_windows(const StoreChange& change);
// Every open window fills its month again from the store; for a writer
// whose edits went through apply(), which the windows already heard.
void refill_windows();

// While one lives, an edit of `record` shows in every window but in
// `entry`, where its summary was typed (and may stand behind a time).
class TypedSummary {
 public:
  TypedSummary(const EventData& record, std::string entry);
  ~TypedSummary();
  TypedSummary(const TypedSummary&) = delete;
  TypedSummary& operator=(const TypedSummary&) = delete;
};

// From now on every edit made through the store's apply() shows in every
// open window, without its writer telling them.
void listen_to_store_edits();

// Puts `text` into an event entry, also one that is read-only.
void replace_entry_text(const std::string& entry, const std::string& text);

}  // namespace mobrin
