/*
 * Reads the setting anew on each call; nothing is cached here.
 */
#include "gui/keyboard_setting.h"

#include "config/attribute_proxy.h"
#include "config/setting_keys.h"

namespace mobrin {

bool keyboard_enabled() { return Configs.has(setting::keyboard) && Configs.get(setting::keyboard).truthy(); }

}  // namespace mobrin
