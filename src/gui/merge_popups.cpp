// The questions a save asks when another program changed a calendar's file:
// which side of a conflicting event to keep, and whether to write a calendar
// whose file was deleted.
#include <algorithm>

#include "base/names.h"
#include "base/utf8.h"
#include "base/trace.h"
#include "gui/save_popups.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"

namespace mobrin {
namespace {

// The conflict dialog's buttons, in tk_dialog's order (0 is the default).
enum Button { KeepMine, KeepTheirs, AllMine, AllTheirs, Cancel };

// `text` padded with blanks to `width` characters.
std::string padded(const std::string& text, std::size_t width) {
  const std::size_t length = utf8_length(text);
  return length >= width ? text : text + std::string(width - length, ' ');
}

// The two versions in columns, a field to a line (the question is shown in
// a fixed-width font, so that the columns line up).
std::string versions_table(const std::vector<VersionField>& fields) {
  const std::string mine_head = "Yours (mine)", theirs_head = "The file's (theirs)";
  std::size_t name_width = 0, mine_width = utf8_length(mine_head);
  for (const VersionField& f : fields) {
    name_width = std::max(name_width, utf8_length(f.name));
    mine_width = std::max(mine_width, utf8_length(fixTkBMP(f.mine)));
  }
  name_width += 2;
  mine_width += 3;
  std::string table = padded("", name_width) + padded(mine_head, mine_width) + theirs_head + "\n";
  for (const VersionField& f : fields)
    table += padded(f.name, name_width) + padded(fixTkBMP(f.mine), mine_width) + fixTkBMP(f.theirs) + "\n";
  return table;
}

std::string conflict_text(const std::string& calendar, const MergeConflict& c, std::size_t n,
                          std::size_t count) {
  std::string event = "\"" + c.summary + "\"";
  if (!c.date.empty()) event += " on " + c.date;
  return "The calendar \"" + calendar +
         "\" was changed on disk by another program while you edited it here.\n\n"
         "The event " + event + " was " + conflict_kind_text(c.kind) + ".\n\n" +
         versions_table(c.versions) + "\n"
         "Conflict " + std::to_string(n) + " of " + std::to_string(count) +
         ": keep your version (mine) or the file's (theirs)?\nCancel saves nothing of this "
         "calendar and keeps your edits.";
}

// Runs one tk_dialog; the index of the button pressed, Cancel when the
// window was closed.
int ask(tk::Interp& in, const std::string& text) {
  const std::string parent = popup_parent();
  const std::string path = (parent == "." ? "" : parent) + ".mobrinConflict";
  // tk_dialog reads its message's font and wrap length from the option
  // database: a fixed-width font lines the versions up, and no wrapping
  // keeps each field on its line.
  in.call({"option", "add", "*mobrinConflict.msg.font", "TkFixedFont", "startupFile"});
  in.call({"option", "add", "*mobrinConflict.msg.wrapLength", "0", "startupFile"});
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
