#pragma once
// "Mobrin: Import": the events of the files being imported, a choice of
// calendar (preset to the one new events go to) and Import. The import is
// written to that calendar at once; the dialog then says what came of it
// ("12 added, 1 updated, 3 already there") until it is closed.
#include <memory>
#include <string>
#include <vector>

#include "gui/dialog.h"
#include "gui/tk/variable.h"
#include "store/calendar_import.h"
#include "store/import_events.h"

namespace mobrin {

class ImportDialog : public Dialog {
 public:
  // Builds the dialog over `parent` ("." for the main window) and runs it
  // until it is closed. `sources` are the files already read.
  ImportDialog(const std::string& parent, std::vector<ImportSource> sources);
  ~ImportDialog() override;

  std::string list;         // the listbox of the files' events
  std::string calendarmenu; // the calendar choice
  std::string status;       // the line that says what the import did
  std::string importbutton; // Import, and Close once it is done
  std::string cancelbutton;

  bool imported = false;  // Import was pressed and the calendar written
  ImportOutcome outcome;

  void onImport();
  void onCancel();

 private:
  void make_list();
  void make_controls();
  std::vector<ImportSource> sources_;
  std::unique_ptr<tk::Variable> calendarvar_;
};

// Runs the dialog over `parent`; returns what it did (imported false when
// it was cancelled or the write failed).
struct ImportDialogResult {
  bool imported = false;
  ImportOutcome outcome;
};
ImportDialogResult show_import_dialog(const std::string& parent, std::vector<ImportSource> sources);

// Reads each of `paths` for import; on the first that cannot be read, an
// error box over `parent` names it and says that nothing was imported,
// and the result is empty.
std::vector<ImportSource> read_import_files(const std::string& parent, const std::vector<std::string>& paths);

}  // namespace mobrin
