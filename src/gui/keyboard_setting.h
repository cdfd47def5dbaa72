#pragma once
// The `keyboard` setting: the month windows and dialogs answer the keyboard
// beyond the paging keys (false when missing).

namespace mobrin {

bool keyboard_enabled();

}  // namespace mobrin
