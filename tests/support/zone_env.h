#pragma once
// The computer's zone (the TZ variable) set for a test and put back as it
// was afterwards, so that a test's zone never leaks into the next one.
#include <optional>
#include <string>

namespace testsupport {

class ZoneEnvironment {
 public:
  explicit ZoneEnvironment(const std::string& tz);
  ~ZoneEnvironment();
  ZoneEnvironment(const ZoneEnvironment&) = delete;
  ZoneEnvironment& operator=(const ZoneEnvironment&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace testsupport
