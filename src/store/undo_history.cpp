/*
 * Keeps undo and redo as two stacks of steps made of inverse edits. While recording, the store's
 * edits reach note(), which adds each inverse to the step an EditStep holds open or makes a step
 * of it. run() takes the last step of one stack, applies its inverses newest first and puts the
 * inverses of those on the other stack. A new recorded edit empties the redo stack.
 */
#include "store/undo_history.h"

#include <utility>

#include "store/tables.h"
#include "store/view_notices.h"

namespace mobrin {
namespace {

// The component a record holds once `edit` is applied (null: none).
ical::ComponentPtr held_after(const StoreEdit& edit) {
  return edit.kind == StoreEdit::Kind::Remove ? nullptr : edit.component;
}

// An absent property gives an empty text, so two events that both lack a RECURRENCE-ID compare as
// equal.
std::string line_of(const ical::Component& vevent, const char* name) {
  const ical::Property* p = vevent.find(name);
  return p ? std::string(p->line()) : std::string();
}

// Whether calendar `calendar` holds another version of `vevent` (its UID
// and RECURRENCE-ID): one that came back by another way since it went.
bool holds_version_of(const std::string& calendar, const ical::Component& vevent) {
  const ical::ComponentPtr* cal = CalendarsTable.find(calendar);
  if (!cal || !*cal || !vevent.has("UID")) return false;
  for (const ical::ComponentPtr& other : (*cal)->children("VEVENT"))
    if (line_of(*other, "UID") == line_of(vevent, "UID") &&
        line_of(*other, "RECURRENCE-ID") == line_of(vevent, "RECURRENCE-ID"))
      return true;
  return false;
}

// Whether the record of `e` is as this history left it.
bool unchanged_since(const UndoHistory::Edit& e) {
  const EventData& record = *e.inverse.record;
  // The component itself is compared, not its text, so one read again counts as changed even when
  // it says the same.
  if (e.expected) return record.veventobj == e.expected && calendar_holds(record.calendar, e.expected.get());
  return !calendar_holds(record.calendar, record.veventobj.get()) &&
         !(record.veventobj && holds_version_of(record.calendar, *record.veventobj));
}

const std::string NOTHING;

}  // namespace

void UndoHistory::start_recording() {
  recording_ = true;
  // The recorder holds `this`, so the history must stay in place until stop_recording().
  set_store_edit_recorder([this](const StoreEdit& done, const StoreEdit& inverse) { note(done, inverse); });
}

void UndoHistory::stop_recording() {
  recording_ = false;
  set_store_edit_recorder(nullptr);
}

const std::string& UndoHistory::undo_name() const { return undo_.empty() ? NOTHING : undo_.back().name; }
const std::string& UndoHistory::redo_name() const { return redo_.empty() ? NOTHING : redo_.back().name; }

void UndoHistory::note(const StoreEdit& done, const StoreEdit& inverse) {
  // The edits run() applies arrive here too, and must not become new steps or clear the stack
  // being replayed.
  if (!recording_ || replaying_) return;
  const Edit edit{inverse, held_after(done)};
  if (open_) {
    open_->edits.push_back(edit);
    return;
  }
  // An edit made outside any named step is a step of its own.
  redo_.clear();
  undo_.push_back(Step{"Edit \"" + one_line_summary(done.record->summary) + "\"", {edit}});
}

bool UndoHistory::run(std::vector<Step>& from, std::vector<Step>& to, std::string* why) {
  if (from.empty()) {
    if (why) *why = "there is nothing to do";
    return false;
  }
  const Step& step = from.back();
  Step back{step.name, {}};
  std::vector<StoreEdit> made;  // to take back should a later edit of the step be refused
  replaying_ = true;
  for (auto e = step.edits.rbegin(); e != step.edits.rend(); ++e) {
    if (!unchanged_since(*e)) {
      // Takes back what this run already applied, newest first, while replaying_ still keeps those
      // edits out of the history.
      for (auto m = made.rbegin(); m != made.rend(); ++m) apply(*m);
      replaying_ = false;
      if (why)
        *why = "\"" + one_line_summary(e->inverse.record->summary) +
               "\" was changed since (its calendar was read again or merged with another program's change); "
               "nothing was changed";
      return false;
    }
    StoreEdit again = apply(e->inverse);
    // Stored in the order applied here, so the next reverse walk restores the first order: A, B is
    // undone as B, A and redone as A, B.
    back.edits.push_back({again, held_after(e->inverse)});
    made.push_back(std::move(again));
  }
  replaying_ = false;
  // `step` refers to this entry, so it is removed only after its last use.
  from.pop_back();
  to.push_back(std::move(back));
  return true;
}

bool UndoHistory::undo(std::string* why) { return run(undo_, redo_, why); }
bool UndoHistory::redo(std::string* why) { return run(redo_, undo_, why); }

UndoHistory& undo_history() {
  static UndoHistory history;
  return history;
}

EditStep::EditStep(std::string name) {
  UndoHistory& h = undo_history();
  // outer_ stays false, so this object's name is dropped and its destructor leaves the open step
  // alone.
  if (h.open_) return;
  outer_ = true;
  h.open_ = UndoHistory::Step{std::move(name), {}};
}

EditStep::~EditStep() {
  if (!outer_) return;
  UndoHistory& h = undo_history();
  // A step that gathered no edits is dropped and leaves the redo stack as it was.
  if (h.open_ && !h.open_->edits.empty()) {
    h.redo_.clear();
    h.undo_.push_back(std::move(*h.open_));
  }
  h.open_.reset();
}

}  // namespace mobrin
