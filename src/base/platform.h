#pragma once
// Platform flags, fixed at start-up from the build's platform. Tests may
// change them to exercise variants that need no native Tk.

namespace mobrin {

extern bool RunningOnWindows;
extern bool RunningOnMacOS;
extern bool RunningOnLinux;    // false on Android
extern bool RunningOnAndroid;

// Sets the four flags from the platform this binary was built for.
void set_platform_flags();

}  // namespace mobrin
