#include "app/unreadable_popup.h"

#include "base/names.h"

namespace mobrin {
namespace {

// The failure's message without the path it starts with, which the list
// shows already: "line 9: event "x" has no DTSTART".
std::string reason_of(const UnreadableCalendar& f) {
  std::string m = f.error.message;
  if (m.starts_with(f.path + ", ")) return m.substr(f.path.size() + 2);
  if (m.starts_with(f.path + ": ")) return m.substr(f.path.size() + 2);
  if (m.ends_with(": " + f.path)) return m.substr(0, m.size() - f.path.size() - 2);
  return m;
}

}  // namespace

std::string unreadable_calendars_text(const std::vector<UnreadableCalendar>& files) {
  std::string text = files.size() == 1 ? "This calendar file could not be read:\n"
                                       : "These calendar files could not be read:\n";
  for (const auto& f : files) text += "\n" + f.path + "\n    " + reason_of(f) + "\n";
  text += "\nThey are left as they are: not shown, not saved, not backed up. Fix or remove them, "
          "then start " + std::string(PROGRAM) + " again to see them.";
  return text;
}

bool ask_open_without_unreadable(tk::Interp& interp, const std::vector<UnreadableCalendar>& files) {
  // tk_dialog makes "Open without them" the default and binds Return to it.
  const std::string answer =
      interp.call({"tk_dialog", ".mobrinUnreadable", std::string(PROGRAM) + ": Unreadable Calendars",
                   unreadable_calendars_text(files), "warning", "0", "Open without them", "Quit"});
  return answer == "0";
}

}  // namespace mobrin
