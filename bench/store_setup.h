#pragma once
// What the store benchmarks share to load a calendars folder as the program
// does: the settings the store reads, and the trace's lines kept off the
// terminal while timing.
#include <string>

namespace benchsetup {

// Installs settings that point the store at `folder` (keeping `maxbackups`
// backups) and starts the store afresh, its tables empty.
void use_calendar_folder(const std::string& folder, int maxbackups);

// Standard output goes to /dev/null for the life of the object.
class QuietStdout {
 public:
  QuietStdout();
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_;
};

}  // namespace benchsetup
