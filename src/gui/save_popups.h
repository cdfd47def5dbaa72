#pragma once
// The store's save reporter shown as real message boxes over the main month
// window, so backup and save failures reach the user while the program runs.
#include "store/save_reporter.h"

namespace mobrin {

class SavePopups : public SaveReporter {
 public:
  void error(const std::string& title, const std::string& message) override;
  void warning(const std::string& title, const std::string& message) override;
};

// Installs one process-wide SavePopups as the store's reporter.
void install_save_popups();

}  // namespace mobrin
