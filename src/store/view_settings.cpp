#include "store/view_settings.h"

#include "config/attribute_proxy.h"

namespace mobrin {

namespace {
bool flag(const char* key) { return Configs.has(key) && Configs.get(key).truthy(); }
}  // namespace

ViewSettings view_settings() {
  ViewSettings s;
  s.expandrepeats = flag("expandrepeats");
  s.spandays = flag("spandays");
  s.localzones = flag("localzones");
  s.showtimes = flag("showtimes");
  return s;
}

}  // namespace mobrin
