#pragma once
// The Find inputs dialog: a non-modal child window of a month window's
// toplevel where the user types a text and picks the field to search. Each
// search opens a new matches dialog, or says that nothing matched. The
// object lives exactly as long as its toplevel, which closes with Cancel,
// the window manager, or the month window's toplevel.
#include <memory>
#include <string>

#include "gui/dialog.h"
#include "gui/month_window.h"
#include "gui/tk/variable.h"

namespace mobrin {

class FindInputsDialog : public Dialog {
 public:
  // Builds and shows the dialog for `monthwindow` and returns at once; the
  // caller need keep nothing. Throws tk::TclError when Tk cannot build it
  // (and then leaves no window behind).
  static std::weak_ptr<FindInputsDialog> open(MonthWindow& monthwindow);
  ~FindInputsDialog() override;

  // `root` (of Dialog) is the month window's toplevel, the parent.
  std::weak_ptr<MonthWindow> monthwindow;  // where the matches go
  std::string searchfor;                   // the text entry
  std::unique_ptr<tk::Variable> modevar;   // "Summary" ... "All"

  // Search button and Return anywhere in the dialog.
  void onSearch();
  // Cancel button: destroys the dialog.
  void onCancel();

 private:
  explicit FindInputsDialog(MonthWindow& window);
  void make_toolbar();
  void make_inputs();
};

// What the Find button of a month window runs (the program sets it as
// MonthWindow::find_opener).
void open_find_dialog(MonthWindow& monthwindow);

}  // namespace mobrin
