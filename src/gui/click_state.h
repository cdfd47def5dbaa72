#pragma once
// State shared by every month window's click actions: the event last copied
// or cut (for pastes) and the flag that drops clicks while a modal dialog
// opened by a click is running.
#include "store/event_data.h"

namespace mobrin {

// The stored record last copied or cut, or null. It is the store's own
// object, so a paste shows the record's values at paste time.
extern EventDataPtr CopiedEvent;

// True while a guarded click handler waits on its modal dialog.
extern bool modal_dialog_open;

// Sets modal_dialog_open for its lifetime and clears it when it ends,
// whether the dialog closed normally or failed with an exception.
class ModalDialogScope {
 public:
  ModalDialogScope() { modal_dialog_open = true; }
  ~ModalDialogScope() { modal_dialog_open = false; }
  ModalDialogScope(const ModalDialogScope&) = delete;
  ModalDialogScope& operator=(const ModalDialogScope&) = delete;
};

}  // namespace mobrin
