#pragma once
// The event form shared by Create, Paste and View/Edit: the rows of
// form_rows.h (the plain form's date, calendar, summary, description and
// category; with the fullform setting also start, end, all day, zone and
// location) over a toolbar of the role's buttons and Cancel. Modal; a
// subclass constructor fills its own fields and calls open(), which builds
// the form, takes the start snapshot and runs the dialog until it is closed.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/dialog.h"
#include "gui/form_rows.h"
#include "gui/reminder_fields.h"
#include "gui/repeat_fields.h"
#include "gui/time_fields.h"
#include "gui/tk/variable.h"
#include "gui/zone_entry.h"
#include "store/edate.h"
#include "store/event_data.h"
#include "store/event_fields.h"

namespace mobrin {

// The form's common inputs, normalised: the summary as typed, the
// description with exactly one newline at its end, the category entry's
// text or the configured name its menu label stands for.
struct CommonInputs {
  std::string summary;
  std::string description;
  std::string category;
  bool operator==(const CommonInputs&) const = default;
};

// Shown label -> stored name, in menu order (labels are the names passed
// through fixTkBMP, so two names may share a label: the first wins).
using FixMap = std::vector<std::pair<std::string, std::string>>;
const std::string* lookup_fixmap(const FixMap& map, const std::string& label);

class EventDialog : public Dialog {
 public:
  Edate edate;
  EventDataPtr icsdata;  // the record whose fields fill the form
  std::string titletype;
  std::string summaryfld, descriptionfld, categoryfld;
  std::string categorymenu;  // the category option menu's menubutton
  FixMap categoryfixmap;
  CommonInputs start_common_inputs;
  std::optional<std::string> start_custom_inputs;

  // The full form (the fullform setting when the dialog opened).
  const bool fullform;
  std::string quickfld, locationfld, detailsfld, localtimelabel;
  std::string errorlabel;  // says why the inputs cannot be stored
  std::unique_ptr<TimeFields> times;
  std::unique_ptr<ZoneEntry> zone;
  std::unique_ptr<RepeatFields> repeat;
  std::unique_ptr<ReminderFields> reminders;
  // What the full form was filled with: the event's fields, which an
  // untouched input keeps exactly.
  EventFields start_fields;

  // The common inputs now in the form.
  CommonInputs fetch_from_widgets() const;
  // The inputs to store: a field still as the form first showed it keeps the
  // record's own text, so characters the display replaced (above U+FFFF on
  // Tk 8.6) are not lost by saving a field the user never touched.
  CommonInputs inputs_to_store() const;
  // The subclass's own input (the chosen calendar of Create and Paste).
  virtual std::optional<std::string> fetch_from_customs() const { return std::nullopt; }
  // The full form's inputs as fields; nullopt, with errorlabel saying which
  // field and why, when they cannot be stored. The dialog stays as it is.
  std::optional<EventFields> fields_from_form();
  // Shows `why` in the form (empty: clears it).
  void show_form_error(const std::string& why);
  // The Quick line typed: fills start, end, all day and summary.
  void on_quick_typed();
  // Cancel and the window-close button: closes at once when nothing changed,
  // else asks whether to drop the edits.
  void onCancel();

 protected:
  // Makes the toplevel under `root`, its title and icon, and routes the
  // close button to onCancel.
  EventDialog(std::string root, Edate edate, std::string titletype, EventDataPtr icsdata,
              bool modal = true);
  // Builds the widgets, takes the snapshot and runs the dialog.
  void open();

  // Makes the role's buttons; sets default_button to the one Return presses.
  virtual void make_action_buttons(const std::string& toolbar) = 0;
  std::string default_button;
  virtual void make_calendar_field(const std::string& formframe, int row) = 0;
  // Lines under the rows from `row` on; returns the next free row.
  virtual int make_notes(const std::string& /*formframe*/, int row) { return row; }
  virtual FormRole form_role() const = 0;
  // The fields the full form starts from (Create: all day on the clicked
  // day in the computer's zone, with the record's texts).
  virtual EventFields initial_fields() const;

  // A toolbar button with the dialogs' font and button adjustments.
  std::string make_button(const std::string& path, const char* text, std::function<void()> fn);
  // An option menu: a menubutton showing `var`, one radio entry per label;
  // `on_pick` gets the picked label's index. Returns the menubutton.
  std::string make_option_menu(const std::string& path, const tk::Variable& var,
                               const std::vector<std::string>& labels,
                               std::function<void(std::size_t)> on_pick);
  // Input styling: eventdialoginpbg, eventdialogfg and eventdialogfont.
  static void style_input(const std::string& widget);
  // Text cursor colour eventdialogfg (a refused value gives FG_DEFAULT).
  static void style_insert_cursor(const std::string& widget);

 private:
  void make_widgets();
  std::string formlabel(const std::string& formframe, int row, const char* text);
  void make_row(const std::string& formframe, const FormRow& row, int at);
  void make_summary_row(const std::string& formframe, int row);
  void make_description_row(const std::string& formframe, int row);
  void make_category_row(const std::string& formframe, int row);
  void make_time_row(const std::string& formframe, RowKind kind, int row);
  void make_zone_row(const std::string& formframe, int row);
  void make_repeat_row(const std::string& formframe, int row);
  void make_reminder_row(const std::string& formframe, int row);
  // The start's date typed or filled in: the Repeat row follows it.
  void on_start_moved();
  void make_entry_row(const std::string& path, int row, const std::string& text);
  // Selects the whole text of entry `field` when it gets the focus (only
  // while it reads `only_text`, when given), so that typing replaces it.
  void select_all_on_focus(const std::string& field, std::optional<std::string> only_text);
  // The full form's inputs beyond the common ones, as texts, for Cancel.
  std::vector<std::string> full_texts() const;
  std::string details_text() const;
  std::string local_time_text() const;

  std::unique_ptr<tk::Variable> categoryvar_;
  std::vector<std::string> category_labels_;
  std::vector<std::string> start_full_texts_;
  TimingTexts start_timing_texts_;
  std::string start_zone_text_, start_zone_;
  std::shared_ptr<int> idle_guard_ = std::make_shared<int>(0);
};

}  // namespace mobrin
