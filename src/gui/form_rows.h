#pragma once
// The rows of the event form, from one table: each row's label, what kind
// of field it holds and which form shows it. The plain form (fullform off)
// and the full form are both the table's rows in order; a row's grid row is
// its place among the rows shown.
#include <vector>

namespace mobrin {

enum class RowKind {
  Date,         // the clicked day, as a label (plain form)
  Quick,        // one line of quick entry (full form, Create only)
  Calendar,
  Summary,
  Start,        // date and time entries
  End,          // date and time entries
  AllDay,       // a check box hiding the time entries
  Zone,
  Repeat,       // how the event repeats, and its words
  Reminder,     // when reminders go off (setting reminders)
  Location,
  Description,
  Category,
  Details,      // what the form cannot edit: organizer, attendees, status
};

// Which form shows a row.
enum class RowShown { Plain, Full, Both };
// Which dialogs show it.
enum class RowRole { All, CreateOnly, EditOnly };

struct FormRow {
  const char* label;
  RowKind kind;
  RowShown shown;
  RowRole role = RowRole::All;
};

// Every row in the order of the form. A Reminder row goes between Repeat
// and Location when reminders are edited.
const std::vector<FormRow>& form_row_table();

enum class FormRole { Create, Paste, Edit };
// The fullform setting: false when missing, which keeps the plain form.
bool full_form_on();
// The rows a form shows, in order.
std::vector<FormRow> rows_shown(bool fullform, FormRole role);

}  // namespace mobrin
