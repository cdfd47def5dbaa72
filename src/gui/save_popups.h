#pragma once
// The store's save reporter shown as real message boxes over the main month
// window, so backup and save failures reach the user while the program runs.
#include "store/save_reporter.h"

namespace mobrin {

class SavePopups : public SaveReporter {
 public:
  void error(const std::string& title, const std::string& message) override;
  void warning(const std::string& title, const std::string& message) override;
  // One dialog per conflict, "Mobrin: Calendar Conflict": keep mine or
  // theirs for it or for all that follow, or Cancel (merge_popups.cpp).
  std::optional<std::map<std::string, MergeSide>> resolve_conflicts(
      const std::string& calendar, const std::vector<MergeConflict>& conflicts) override;
  // A yes/no question, "Mobrin: Calendar Deleted" (merge_popups.cpp).
  bool write_deleted_again(const std::string& calendar) override;
};

// The main month window's toplevel, or "." before it exists.
std::string popup_parent();

// Installs one process-wide SavePopups as the store's reporter.
void install_save_popups();

}  // namespace mobrin
