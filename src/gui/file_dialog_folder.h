#pragma once
// The folder Tk's open and save dialogs start in: the one last picked from
// if it is still there (a removed stick, a deleted temporary folder), else
// the home folder. Tk would otherwise start in a folder that is gone and
// stop on an error box before the dialog shows.
#include <string>

namespace mobrin {

// A folder that exists, "" when there is none to offer.
std::string file_dialog_start_folder();
// Remembers the folder of `picked`, a file chosen in one of the dialogs.
void remember_file_dialog_pick(const std::string& picked);

}  // namespace mobrin
