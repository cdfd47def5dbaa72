#pragma once
// The one door through which an event changes in the store. A writer (the
// event form, a typed summary, cut and paste, dragging, a date of a series
// left out) builds a StoreEdit and hands it to apply(), which changes the
// calendar tree, keeps EventsTable in step, marks the calendar changed,
// tells the listener (the windows) and returns the edit that undoes it.
//
// A record stays the same object for its whole life (windows and dialogs
// hold it); an edit never changes its component in place but gives it a
// new one, so the edit that undoes it simply puts the old one back.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ical/component.h"
#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

struct StoreEdit {
  enum class Kind {
    Add,      // `component` joins `record->calendar` (at `position`, else at the end) as `record`
    Remove,   // `record`'s component leaves its calendar and the record the table
    Replace,  // `record`'s component gives way to `component`, in the same place
    // Calendar `calendar` becomes the whole tree `component` (null: it
    // goes), as a calendar read again or a save's merge of another
    // program's changes makes it. Its records are filed anew (those of
    // events in both trees kept). Whether it is unsaved is the caller's to
    // say: the file's content is no edit of the user's.
    Calendar,
  };
  Kind kind = Kind::Replace;
  EventDataPtr record;
  ical::ComponentPtr component;
  // Add: the item index in the calendar to insert at (an undone Remove puts
  // the event back where it was, so the file's order is kept).
  std::optional<std::size_t> position;
  // Calendar: its name; and, when the caller knows them, the only events
  // that left and came, so that only their records are filed anew.
  std::string calendar;
  struct ChangedEvents {
    std::vector<ical::ComponentPtr> left, came;
  };
  std::optional<ChangedEvents> changed;

  static StoreEdit add(EventDataPtr record, ical::ComponentPtr vevent);
  static StoreEdit remove(EventDataPtr record);
  static StoreEdit replace(EventDataPtr record, ical::ComponentPtr vevent);
  static StoreEdit whole_calendar(std::string name, ical::ComponentPtr tree);
};

// Carries out `edit` and returns its inverse. The record's texts (summary,
// description, category) follow its component, and it is filed in
// EventsTable under its DTSTART's date (an Add with no uid on the record
// takes the component's). Nothing shows and nothing is caught: an unknown
// calendar, a record not in its calendar, or a component without a usable
// DTSTART throws before anything changes.
StoreEdit apply(const StoreEdit& edit);

// Carries out every edit of `edits` in order, or, when one throws, none:
// those done are undone, last first, and the exception goes on. Returns
// their inverses.
std::vector<StoreEdit> apply_all_or_none(const std::vector<StoreEdit>& edits);

// The record filed for `vevent` of `calendar`, or, when no day files one
// (an event hidden by another of its uid and date), a record for one edit
// of it alone. Throws std::logic_error when `vevent` is not in `calendar`.
EventDataPtr record_holding(const std::string& calendar, const ical::Component& vevent);

// What the listener hears after each apply: the edit done; the date the
// record was filed under before it (none for an Add or a Calendar edit, or
// when it was not filed); and the component that left the calendar (the
// one removed or replaced; null for an Add or a Calendar edit).
using StoreEditListener = std::function<void(const StoreEdit& done, const std::optional<Edate>& filed_before,
                                             const ical::Component* left)>;
// One listener (the windows); an empty function stops the telling.
void set_store_edit_listener(StoreEditListener listener);

// Hears every edit of one event that apply() made, with the edit that
// undoes it (the undo history); not whole-calendar edits, which are no
// user's action. An empty function stops it.
using StoreEditRecorder = std::function<void(const StoreEdit& done, const StoreEdit& inverse)>;
void set_store_edit_recorder(StoreEditRecorder recorder);

// Whether `vevent` is one of the components of calendar `calendar` now.
bool calendar_holds(const std::string& calendar, const ical::Component* vevent);

}  // namespace mobrin
