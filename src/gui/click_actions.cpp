#include "gui/click_actions.h"

#include "base/names.h"
#include "base/platform.h"
#include "base/trace.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/add_event_dialog.h"
#include "gui/click_state.h"
#include "gui/cut_copy_dialog.h"
#include "gui/edit_event_dialog.h"
#include "gui/styling.h"
#include "gui/select_list_dialog.h"
#include "gui/shown_occurrences.h"
#include "gui/tk/command.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "gui/window_updates.h"
#include "store/edit.h"
#include "store/queries.h"

namespace mobrin {
namespace {

bool android_touch() {
  if (!RunningOnAndroid) return false;
  const Value& mode = Configs.get(setting::clickmode);
  return mode.is_text() && mode.as_text() == "touch";
}

// A read-only entry on Android keeps a selection and a scrolled view that
// would hide the start of the summary.
void reset_touch_entry(const std::string& entry) {
  tk::Interp& in = tk::Interp::current();
  if (entry.empty() || !in.exists(entry)) return;
  in.try_call({entry, "selection", "clear"});
  in.try_call({entry, "xview", "moveto", 0});
}

// "HH:MM " at the start, as a shown start time reads.
bool looks_like_time_prefix(const std::string& text) {
  auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  return text.size() >= 6 && digit(0) && digit(1) && text[2] == ':' && digit(3) && digit(4) &&
         text[5] == ' ';
}

}  // namespace

void open_day_list(MonthWindow& window, Edate date) {
  if (modal_dialog_open) {
    trace("Spurious More LeftClick");
    return;
  }
  ModalDialogScope guard;
  trace("Got More LeftClick");
  if (window.shows_month_of(date)) window.set_and_shade_day(date.day);
  SelectListDialog dialog(window.shared_from_this(), date);
}

void create_on_day(MonthWindow& window, int reldaynum) {
  if (modal_dialog_open) {
    trace("Spurious Day LeftClick");
    return;
  }
  ModalDialogScope guard;
  trace("Got Day LeftClick", reldaynum);
  const int day = window.viewdate.index_to_day(reldaynum);
  if (!ViewDateManager::trueday_is_in_month(day)) return;
  const Edate date(window.viewdate.month(), day, window.viewdate.year());
  window.set_and_shade_day(day);
  AddEventDialog dialog(window.root, date);
}

void select_day(MonthWindow& window, int reldaynum) {
  if (modal_dialog_open) {
    trace("Spurious DayNum LeftClick");
    return;
  }
  ModalDialogScope guard;
  trace("Got DayNum LeftClick", reldaynum);
  const int day = window.viewdate.index_to_day(reldaynum);
  if (!ViewDateManager::trueday_is_in_month(day)) return;
  const Edate date(window.viewdate.month(), day, window.viewdate.year());
  window.set_and_shade_day(day);
  if (shown_on(date).empty()) {
    AddEventDialog dialog(window.root, date);
  } else {
    SelectListDialog dialog(window.shared_from_this(), date);
  }
}

void paste_on_day(MonthWindow& window, int reldaynum) {
  trace("Got Day RightClick", reldaynum);
  const int day = window.viewdate.index_to_day(reldaynum);
  if (!ViewDateManager::trueday_is_in_month(day)) return;
  tk::Interp& in = tk::Interp::current();
  if (!CopiedEvent) {
    tk::message_box(in, {.type = "ok",
                         .icon = "error",
                         .title = std::string(PROGRAM) + ": no event to paste",
                         .message = "Please cut/copy before paste",
                         .parent = window.root});
    tk::force_focus(in, window.root);
    return;
  }
  const Edate date(window.viewdate.month(), day, window.viewdate.year());
  window.set_and_shade_day(day);
  // The copied record itself fills the form; a paste never changes it.
  const EventDataPtr copied = CopiedEvent;
  {
    AddEventDialog dialog(window.root, date, "Paste", copied, copied->calendar);
  }
  in.update_idletasks();
}

void edit_event(MonthWindow& window, Edate edate, EventDataPtr icsdata,
                std::string entry_or_empty) {
  if (modal_dialog_open) {
    trace("Spurious Event LeftClick");
    return;
  }
  ModalDialogScope guard;
  trace("Got Event LeftClick");
  if (window.shows_month_of(edate)) window.set_and_shade_day(edate.day);
  {
    EditEventDialog dialog(window.root, edate, icsdata->calendar, icsdata);
  }
  if (entry_or_empty.empty()) return;
  if (android_touch()) reset_touch_entry(entry_or_empty);
  tk::Interp& in = tk::Interp::current();
  if (in.exists(entry_or_empty)) {
    // The double click that opened the dialog lets Tk select a word of the
    // entry once this handler returns; take that selection away again.
    tk::after_idle([entry = entry_or_empty](tk::Call&) {
      tk::Interp& tin = tk::Interp::current();
      if (tin.exists(entry)) tin.try_call({entry, "selection", "clear"});
    });
  }
}

void cut_copy_event(MonthWindow& window, int rootx, int rooty, Edate edate,
                    EventDataPtr icsdata, std::string entry) {
  if (modal_dialog_open) {
    trace("Spurious Event RightClick");
    return;
  }
  ModalDialogScope guard;
  trace("Got Event RightClick");
  if (window.shows_month_of(edate)) window.set_and_shade_day(edate.day);
  {
    CutCopyDialog dialog(window.shared_from_this(), rootx, rooty, edate, icsdata);
  }
  if (android_touch()) reset_touch_entry(entry);
}

void update_typed_summary(MonthWindow& window, std::string entry, EventDataPtr icsdata) {
  trace("Got Event Return");
  tk::Interp& in = tk::Interp::current();
  std::string text = in.call({entry, "get"});  // as typed: not trimmed, may be empty
  // The start time shown before the summary is never part of it, also when
  // the user typed over the time itself.
  if (const std::string prefix = window.entry_prefix(entry); !prefix.empty()) {
    if (text.starts_with(prefix)) text.erase(0, prefix.size());
    else if (looks_like_time_prefix(text)) text.erase(0, prefix.size());
  }
  // An entry left as it was shown keeps the stored summary, whose characters
  // above U+FFFF the display may have replaced.
  if (text == fixTkBMP(icsdata->summary)) text = icsdata->summary;
  icsdata->summary = text;
  const TypedSummary typing(*icsdata, entry);  // that entry keeps what was typed
  update_event_summary(icsdata, text);
}

}  // namespace mobrin
