/*
 * Derives the version text and the window title prefix from the PROGRAM and VERSION constants.
 */
#include "base/names.h"

#include "base/value.h"

namespace mobrin {

std::string version_text() { return plain_decimal(VERSION); }

std::string window_title(const std::string& role) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %.1f - ", PROGRAM, VERSION);
  return buf + role;
}

}  // namespace mobrin
