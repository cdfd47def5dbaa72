#pragma once
// The locale variables of the environment (LC_ALL, LC_TIME, LANG) set for
// a test and put back as they were afterwards.
#include <optional>
#include <string>

namespace testsupport {

class LocaleEnvironment {
 public:
  // Each variable is set to its text, or unset when nullopt.
  LocaleEnvironment(std::optional<std::string> lc_all, std::optional<std::string> lc_time = std::nullopt,
                    std::optional<std::string> lang = std::nullopt);
  ~LocaleEnvironment();
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

 private:
  std::optional<std::string> saved_[3];
};

}  // namespace testsupport
