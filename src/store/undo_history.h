#pragma once
// What can be undone and redone in this run: each step is the edits that
// undo one user action (one or several apply() calls made while an
// EditStep lived), kept as the store's own inverse edits, so that undo
// gives back the exact components, not re-creations of them.
//
// A step is refused, changing nothing, when something else changed one of
// its events since (a calendar read again or merged by a save): undo never
// overwrites a change it did not make.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "store/store_edit.h"

namespace mobrin {

class UndoHistory {
 public:
  // Begins recording: every apply() from now on joins the open step (or
  // makes a step of its own when none is open). Only one history records.
  void start_recording();
  void stop_recording();

  // Whether there is a step to undo or redo, and what it was called.
  bool can_undo() const { return !undo_.empty(); }
  bool can_redo() const { return !redo_.empty(); }
  const std::string& undo_name() const;
  const std::string& redo_name() const;

  // Undoes (redoes) the last step. False, with nothing changed, when there
  // is none or when one of its events was changed since by something other
  // than this history's edits; `why` then says which.
  bool undo(std::string* why = nullptr);
  bool redo(std::string* why = nullptr);

  std::size_t undo_steps() const { return undo_.size(); }

  struct Edit {
    StoreEdit inverse;
    // The component the record must still hold for the inverse to apply
    // (null: the record must hold none in its calendar, as after a Remove).
    ical::ComponentPtr expected;
  };
  struct Step {
    std::string name;
    std::vector<Edit> edits;  // in the order they were made
  };

 private:
  friend class EditStep;
  void note(const StoreEdit& done, const StoreEdit& inverse);
  bool run(std::vector<Step>& from, std::vector<Step>& to, std::string* why);

  std::vector<Step> undo_, redo_;
  std::optional<Step> open_;  // the step an EditStep is filling
  bool recording_ = false;
  bool replaying_ = false;
};

// The history the windows share; recording only once started.
UndoHistory& undo_history();

// While one lives, the edits applied make one step named `name` in
// undo_history() ("Delete \"Dentist\"", "Move \"Trip\""). Steps do not
// nest: an inner one joins the outer.
class EditStep {
 public:
  explicit EditStep(std::string name);
  ~EditStep();
  EditStep(const EditStep&) = delete;
  EditStep& operator=(const EditStep&) = delete;

 private:
  bool outer_ = false;
};

}  // namespace mobrin
