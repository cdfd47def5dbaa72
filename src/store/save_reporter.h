#pragma once
// How a save shows its failures. The GUI installs a reporter that shows
// real modal message boxes; without one the popups go to the error stream.
#include <string>

namespace mobrin {

class SaveReporter {
 public:
  virtual ~SaveReporter() = default;
  // Each call returns when the user has closed the popup.
  virtual void error(const std::string& title, const std::string& message) = 0;
  virtual void warning(const std::string& title, const std::string& message) = 0;
};

// The reporter is not owned; nullptr restores the console fallback.
// Returns the previous one.
SaveReporter* set_save_reporter(SaveReporter* reporter);
SaveReporter& save_reporter();

}  // namespace mobrin
