#pragma once
// How a save shows its failures. The GUI installs a reporter that shows
// real modal message boxes; without one the popups go to the error stream.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/merge.h"

namespace mobrin {

class SaveReporter {
 public:
  virtual ~SaveReporter() = default;
  // Each call returns when the user has closed the popup.
  virtual void error(const std::string& title, const std::string& message) = 0;
  virtual void warning(const std::string& title, const std::string& message) = 0;

  // Calendar `calendar` changed on disk and in memory in the same events:
  // the side to keep for each conflict's key, or nullopt to cancel that
  // calendar's save (its edits stay in memory). Without a user to ask, the
  // save is cancelled, which loses nothing.
  virtual std::optional<std::map<std::string, MergeSide>> resolve_conflicts(
      const std::string& calendar, const std::vector<MergeConflict>& conflicts) {
    (void)calendar;
    (void)conflicts;
    return std::nullopt;
  }
  // Calendar `calendar` has unsaved edits but its file was deleted: true to
  // write it again. Without a user to ask it is written, which loses nothing.
  virtual bool write_deleted_again(const std::string& calendar) {
    (void)calendar;
    return true;
  }
};

// The reporter is not owned; nullptr restores the console fallback.
// Returns the previous one.
SaveReporter* set_save_reporter(SaveReporter* reporter);
SaveReporter& save_reporter();

}  // namespace mobrin
