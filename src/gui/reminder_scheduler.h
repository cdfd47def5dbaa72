#pragma once
// Makes the calendars' reminders go off while Mobrin runs (setting
// `reminders`). The first look is made once the first window stands,
// never on the way to it: reminders missed while Mobrin was not running
// (the last seven days, not dismissed) show together in one window. Then a
// Tk timer looks at the wall clock at least every fifteen seconds and at
// the moment the next reminder is due, so that a suspend, a clock change or
// a zone change neither loses nor repeats one: a reminder that came due
// more than a minute and a half ago counts as missed, and each rings once
// a run. A store edit or a calendar read again makes it look again at once.
#include <cstddef>

#include "ical/component.h"
#include "store/store_edit.h"

namespace mobrin {

// Whether the setting `reminders` is on.
bool reminders_enabled();

// Starts looking, a second from now (once the first window is drawn);
// nothing when the setting is off.
void start_reminders();
// Stops looking and forgets what rang (tests).
void stop_reminders();
// The store changed by `done` (see StoreEditListener; `left` the component
// that left): the kept alarms take in one event's edit, a whole calendar's
// change reads them all again, and what is due is found again, soon.
void reminders_store_changed(const StoreEdit& done, const ical::Component* left);
// One look now, as the timer makes it.
void check_reminders_now();

// Reminders rung in this run (tests, benchmarks).
std::size_t reminders_rung();

}  // namespace mobrin
