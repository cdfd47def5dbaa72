#pragma once
// Text typed into event entries and not yet committed with Return, carried
// across a fill of the cells: an entry that shows the same event again (the
// same calendar and UID, also a record read anew from a changed file) gets
// the typing back, so that a reload under the user's hands loses nothing and
// Return then commits it onto the event as it is now.
#include <array>
#include <map>
#include <string>
#include <utility>

#include "store/event_data.h"

namespace mobrin {

class KeptTyping {
 public:
  // Notes the typing in entry `path`, which shows `record`: kept when the
  // entry holds neither of `shown` (the text it was given, and the record's
  // as it stands now, which an edit may have put there). `focus` is the
  // window that has the keyboard focus.
  void note(const std::string& path, const EventData& record, const std::array<std::string, 2>& shown,
            const std::string& focus);
  // Gives `path`, which now shows `record`, the typing noted for that event
  // (once: the first entry to show the event again gets it).
  void restore(const std::string& path, const EventData& record);
  // After the fill: the entry that had the focus while the user typed gets
  // it back, if it was given the typing again.
  void give_back_focus() const;
  bool empty() const { return typed_.empty(); }

 private:
  struct Typed {
    std::string text;    // as Tk holds it
    std::string insert;  // the insert cursor's index
    bool focused = false;
  };
  std::map<std::pair<std::string, std::string>, Typed> typed_;  // (calendar, UID) -> typing
  std::string focus_to_;
};

}  // namespace mobrin
