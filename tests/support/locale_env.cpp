/*
 * Swaps three environment variables in the constructor, which first saves their old values, and
 * puts those back in the destructor, where nullopt means the variable was not set.
 */
#include "support/locale_env.h"

#include <cstdlib>

namespace testsupport {
namespace {

const char* const NAMES[] = {"LC_ALL", "LC_TIME", "LANG"};

void put(const char* name, const std::optional<std::string>& value) {
  if (value) setenv(name, value->c_str(), 1);
  else unsetenv(name);
}

}  // namespace

LocaleEnvironment::LocaleEnvironment(std::optional<std::string> lc_all, std::optional<std::string> lc_time,
                                     std::optional<std::string> lang) {
  // Same order as NAMES and saved_, since one index picks from all three.
  const std::optional<std::string> wanted[] = {std::move(lc_all), std::move(lc_time), std::move(lang)};
  for (int i = 0; i < 3; ++i) {
    if (const char* v = std::getenv(NAMES[i])) saved_[i] = v;
    put(NAMES[i], wanted[i]);
  }
}

LocaleEnvironment::~LocaleEnvironment() {
  for (int i = 0; i < 3; ++i) put(NAMES[i], saved_[i]);
}

}  // namespace testsupport
