/*
 * Reads the display switches from Configs at each call and keeps nothing between calls.
 */
#include "store/view_settings.h"

#include "config/attribute_proxy.h"
#include "config/setting_keys.h"

namespace mobrin {

namespace {
// Asks has() first, so get() is not called for a missing key.
bool flag(std::string_view key) { return Configs.has(key) && Configs.get(key).truthy(); }
}  // namespace

ViewSettings view_settings() {
  ViewSettings s;
  s.expandrepeats = flag(setting::expandrepeats);
  s.spandays = flag(setting::spandays);
  s.localzones = flag(setting::localzones);
  s.showtimes = flag(setting::showtimes);
  return s;
}

}  // namespace mobrin
