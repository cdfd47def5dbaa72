#pragma once
// "Mobrin: Export": which calendar (all of them or one), From and To dates
// (blank: no bound), and Export..., which asks for the file in Tk's save
// dialog and writes the events there (see gui/export_dialog.h). A bad date
// is reported naming its field, and the dialog stays open with what was
// typed. Modal, owned by the code that opens it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/dialog.h"
#include "gui/tk/variable.h"

namespace mobrin {

inline constexpr const char* EXPORT_DIALOG_TITLE = "Mobrin: Export";
inline constexpr const char* ALL_CALENDARS_LABEL = "All calendars";

class ExportRangeDialog : public Dialog {
 public:
  // Builds the dialog over `parent` with calendar `preselected` chosen
  // (every calendar when nullopt or not loaded) and runs it until closed.
  ExportRangeDialog(const std::string& parent, const std::optional<std::string>& preselected);
  ~ExportRangeDialog() override;

  std::string calendarmenu;  // the calendar choice (a menubutton)
  std::string fromentry, toentry;
  std::string exportbutton, cancelbutton;
  std::string written;  // the file written, "" until one is

  void onExport();
  void onCancel();

 private:
  void make_calendar_row(const std::string& form, const std::optional<std::string>& preselected);
  void make_date_row(const std::string& form, int row, const char* label, std::string& entry);
  void report(const std::string& message);

  std::vector<std::string> keys_;  // the calendar of each menu entry, "" for every calendar
  std::size_t chosen_ = 0;         // index in keys_
  std::unique_ptr<tk::Variable> calendarvar_;
};

// Runs the dialog; returns the file written, "" when nothing was.
std::string show_export_range_dialog(const std::string& parent, const std::optional<std::string>& preselected);

}  // namespace mobrin
