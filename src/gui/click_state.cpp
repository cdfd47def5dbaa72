/*
 * Defines the shared click state: nothing copied, no dialog running.
 */
#include "gui/click_state.h"

namespace mobrin {

EventDataPtr CopiedEvent;
bool modal_dialog_open = false;

}  // namespace mobrin
