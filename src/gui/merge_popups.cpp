// The questions a save asks when another program changed a calendar's file:
// which side of a conflicting event to keep, and whether to write a calendar
// whose file was deleted.
#include "base/names.h"
#include "base/trace.h"
#include "gui/save_popups.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"

namespace mobrin {
namespace {

// The conflict dialog's buttons, in tk_dialog's order (0 is the default).
enum Button { KeepMine, KeepTheirs, AllMine, AllTheirs, Cancel };

std::string conflict_text(const std::string& calendar, const MergeConflict& c, std::size_t n,
                          std::size_t count) {
  std::string event = "\"" + c.summary + "\"";
  if (!c.date.empty()) event += " on " + c.date;
  return "The calendar \"" + calendar +
         "\" was changed on disk by another program while you edited it here.\n\n"
         "The event " + event + " was " + conflict_kind_text(c.kind) + ".\n\n"
         "Conflict " + std::to_string(n) + " of " + std::to_string(count) +
         ": keep your version (mine) or the file's (theirs)?\nCancel saves nothing of this "
         "calendar and keeps your edits.";
}

// Runs one tk_dialog; the index of the button pressed, Cancel when the
// window was closed.
int ask(tk::Interp& in, const std::string& text) {
  const std::string parent = popup_parent();
  const std::string path = (parent == "." ? "" : parent) + ".mobrinConflict";
  const std::string answer =
      in.call({"tk_dialog", path, std::string(PROGRAM) + ": Calendar Conflict", text, "warning", "0",
               "Keep mine", "Keep theirs", "Keep mine for all", "Keep theirs for all", "Cancel"});
  const int n = answer.empty() ? -1 : std::stoi(answer);
  return n < 0 ? Cancel : n;
}

}  // namespace

std::optional<std::map<std::string, MergeSide>> SavePopups::resolve_conflicts(
    const std::string& calendar, const std::vector<MergeConflict>& conflicts) {
  tk::Interp& in = tk::Interp::current();
  std::map<std::string, MergeSide> choices;
  std::optional<MergeSide> for_all;
  for (std::size_t i = 0; i < conflicts.size(); ++i) {
    if (!for_all) {
      switch (ask(in, conflict_text(calendar, conflicts[i], i + 1, conflicts.size()))) {
        case KeepMine: choices[conflicts[i].key] = MergeSide::Mine; continue;
        case KeepTheirs: choices[conflicts[i].key] = MergeSide::Theirs; continue;
        case AllMine: for_all = MergeSide::Mine; break;
        case AllTheirs: for_all = MergeSide::Theirs; break;
        default: return std::nullopt;
      }
    }
    choices[conflicts[i].key] = *for_all;
  }
  trace("conflicts settled:", calendar);
  return choices;
}

bool SavePopups::write_deleted_again(const std::string& calendar) {
  const std::string answer = tk::message_box(
      tk::Interp::current(),
      {.type = "yesno",
       .icon = "warning",
       .title = std::string(PROGRAM) + ": Calendar Deleted",
       .message = "The file of the calendar \"" + calendar +
                  "\" was deleted on disk, but you have unsaved edits in it.\n\nWrite it again?\n"
                  "No keeps the edits in memory without writing the file.",
       .parent = popup_parent()});
  return answer == "yes";
}

}  // namespace mobrin
