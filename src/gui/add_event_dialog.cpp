#include "gui/add_event_dialog.h"

#include <algorithm>
#include <stdexcept>

#include "base/names.h"
#include "base/trace.h"
#include "gui/event_form_writes.h"
#include "gui/quit_sequence.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "store/edit.h"
#include "store/hidden_calendars.h"
#include "store/event_copy.h"
#include "store/identifiers.h"
#include "store/new_event_calendar.h"
#include "store/queries.h"
#include "store/undo_history.h"
#include "store/view_notices.h"

namespace mobrin {
namespace {

EventDataPtr blank_event() {
  auto record = std::make_shared<EventData>();
  record->summary = "Enter...";
  return record;
}

// Whether there are calendars but the user hides every one: a new event
// would go where no window shows it.
bool every_calendar_hidden() {
  const std::vector<std::string> names = calendar_names();
  return !names.empty() && shown_calendars(names).empty();
}

}  // namespace

AddEventDialog::AddEventDialog(std::string root, Edate edate, std::string titletype,
                               EventDataPtr icsdata, std::optional<std::string> initcalendar_)
    : EventDialog(std::move(root), edate, std::move(titletype),
                  icsdata ? icsdata : blank_event()),
      initcalendar(std::move(initcalendar_)), pasting_(icsdata != nullptr) {
  if (every_calendar_hidden()) {
    tk::Interp& in = tk::Interp::current();
    tk::message_box(in, {.type = "ok",
                         .icon = "info",
                         .title = std::string(PROGRAM) + ": " + titletype,
                         .message = "Every calendar is hidden, so a new event would not be seen.\n\n"
                                    "Show a calendar in the Calendars window first.",
                         .parent = this->root});
    tk::force_focus(in, this->root);
    return;
  }
  open();
}

FormRole AddEventDialog::form_role() const { return pasting_ ? FormRole::Paste : FormRole::Create; }

EventFields AddEventDialog::initial_fields() const {
  // A paste starts from the copied event moved to the clicked day.
  if (pasting_ && icsdata->veventobj) {
    try {
      return fields_moved_to(read_fields(*icsdata->veventobj), edate);
    } catch (const std::invalid_argument&) {
      // No usable start: a plain new event with its texts.
    }
  }
  return EventDialog::initial_fields();
}

void AddEventDialog::make_calendar_field(const std::string& formframe, int row) {
  tk::Interp& in = tk::Interp::current();
  // A hidden calendar is not offered: what goes there would not be seen.
  std::vector<std::string> names = shown_calendars(calendar_names());
  std::sort(names.begin(), names.end());  // by code point: upper case first
  icsfilesfixmap.clear();
  std::vector<std::string> labels;
  for (const auto& name : names) {
    labels.push_back(fixTkBMP(name));
    icsfilesfixmap.emplace_back(labels.back(), name);
  }

  std::string chosen;
  if (initcalendar && !calendar_hidden(*initcalendar)) {
    chosen = fixTkBMP(*initcalendar);
  } else if (const auto preferred = preferred_new_event_calendar(names)) {
    chosen = fixTkBMP(*preferred);
  }
  calendarvar = std::make_unique<tk::Variable>(in, chosen);
  calendarmenu = make_option_menu(formframe + ".calendar", *calendarvar, labels,
                                  [](std::size_t) {});  // a pick only changes the choice
  in.call({"grid", calendarmenu, "-row", row, "-column", 1, "-sticky", "w"});
  style_input(calendarmenu);
}

std::optional<std::string> AddEventDialog::fetch_from_customs() const {
  const std::string label = calendarvar->get();
  if (const std::string* name = lookup_fixmap(icsfilesfixmap, label)) return *name;
  return label;
}

void AddEventDialog::make_action_buttons(const std::string& toolbar) {
  const std::string create = make_button(toolbar + ".create", "Create", [this] { onAddEvent(); });
  tk::Interp::current().call({"pack", create, "-side", "left", "-expand", "no"});
  default_button = create;
}

void AddEventDialog::onAddEvent() {
  // Once a quit is confirmed nothing more is saved, so nothing is added.
  if (quit_confirmed()) return;
  if (fullform) return add_from_full_form();
  auto record = std::make_shared<EventData>();
  // Unique among every uid loaded or made in this run, even within a second.
  record->uid = new_unique_uid();
  record->calendar = fetch_from_customs().value_or("");
  const CommonInputs inputs = inputs_to_store();  // a Paste keeps the copied texts it showed
  record->summary = inputs.summary;
  record->description = inputs.description;
  record->category = inputs.category;
  trace("Adding:", record->summary);
  const EditStep step(titletype + " \"" + one_line_summary(record->summary) + "\"");
  add_event_data(edate, record);  // every window shows it
  destroy();
}

void AddEventDialog::add_from_full_form() {
  const std::optional<EventFields> fields = fields_from_form();
  if (!fields) return;  // the form says why and keeps every input
  const std::string calendar = fetch_from_customs().value_or("");
  if (!lookup_fixmap(icsfilesfixmap, fixTkBMP(calendar))) {
    show_form_error("Calendar: choose the calendar the event goes into");
    return;
  }
  auto record = std::make_shared<EventData>();
  record->uid = new_unique_uid();
  record->calendar = calendar;
  // A paste keeps the copied event's alarms and other properties of its own.
  ical::ComponentPtr vevent = pasting_ && icsdata->veventobj
                                  ? pasted_copy(*icsdata->veventobj, *fields, record->uid)
                                  : new_event(*fields, record->uid);
  trace("Adding:", fields->summary);
  const EditStep step(titletype + " \"" + one_line_summary(fields->summary) + "\"");
  write_added_event(record, std::move(vevent), fields->zone);
  destroy();
}

}  // namespace mobrin
