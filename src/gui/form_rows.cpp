/*
 * Filters one static table of rows by the fullform flag, the dialog's role and the reminders
 * setting, keeping the table's order. rows_shown takes the flag as a parameter and does not read
 * the setting itself.
 */
#include "gui/form_rows.h"

#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/reminder_scheduler.h"

namespace mobrin {

bool full_form_on() { return Configs.has(setting::fullform) && Configs.get(setting::fullform).truthy(); }

const std::vector<FormRow>& form_row_table() {
  static const std::vector<FormRow> rows = {
      {"Date:", RowKind::Date, RowShown::Plain},
      {"Quick:", RowKind::Quick, RowShown::Full, RowRole::CreateOnly},
      {"Calendar:", RowKind::Calendar, RowShown::Both},
      {"Summary:", RowKind::Summary, RowShown::Both},
      {"Start:", RowKind::Start, RowShown::Full},
      {"End:", RowKind::End, RowShown::Full},
      {"All day:", RowKind::AllDay, RowShown::Full},
      {"Time zone:", RowKind::Zone, RowShown::Full},
      {"Repeat:", RowKind::Repeat, RowShown::Full},
      {"Reminder:", RowKind::Reminder, RowShown::Full},
      {"Location:", RowKind::Location, RowShown::Full},
      {"Description:", RowKind::Description, RowShown::Both},
      {"Category:", RowKind::Category, RowShown::Both},
      {"Details:", RowKind::Details, RowShown::Full, RowRole::EditOnly},
  };
  return rows;
}

std::vector<FormRow> rows_shown(bool fullform, FormRole role) {
  std::vector<FormRow> out;
  // With fullform false and role Create, this leaves Date, Calendar, Summary, Description and
  // Category. With fullform true and role Edit, Date and Quick drop out and Details stays.
  for (const FormRow& row : form_row_table()) {
    if (row.shown == RowShown::Plain && fullform) continue;
    if (row.shown == RowShown::Full && !fullform) continue;
    // Paste is neither Create nor Edit, so it gets neither the Quick row nor the Details row.
    if (row.role == RowRole::CreateOnly && role != FormRole::Create) continue;
    if (row.role == RowRole::EditOnly && role != FormRole::Edit) continue;
    if (row.kind == RowKind::Reminder && !reminders_enabled()) continue;
    out.push_back(row);
  }
  return out;
}

}  // namespace mobrin
