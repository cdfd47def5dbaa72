/*
 * Switches the process's TZ and later restores or unsets it, calling tzset each time so the C
 * library rereads it.
 */
#include "support/zone_env.h"

#include <cstdlib>
#include <ctime>

namespace testsupport {

ZoneEnvironment::ZoneEnvironment(const std::string& tz) {
  if (const char* v = std::getenv("TZ")) saved_ = v;
  setenv("TZ", tz.c_str(), 1);
  tzset();
}

ZoneEnvironment::~ZoneEnvironment() {
  if (saved_) setenv("TZ", saved_->c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace testsupport
