/*
 * Holds the four platform flags, false until set_platform_flags raises the one matching the
 * build's predefined macros.
 */
#include "base/platform.h"

namespace mobrin {

bool RunningOnWindows = false;
bool RunningOnMacOS = false;
bool RunningOnLinux = false;
bool RunningOnAndroid = false;

void set_platform_flags() {
#if defined(_WIN32)
  RunningOnWindows = true;
#elif defined(__APPLE__)
  RunningOnMacOS = true;
#elif defined(__ANDROID__)
  // Tested before __linux__, which Android compilers define as well.
  RunningOnAndroid = true;
#elif defined(__linux__)
  RunningOnLinux = true;
#endif
}

}  // namespace mobrin
