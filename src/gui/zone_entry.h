#pragma once
// The full form's time-zone field: an entry with a drop-down list that
// completes IANA names as they are typed, plus "UTC" and "floating" (a
// time in no zone).
#include <string>
#include <vector>

namespace mobrin {

// How a zone shows in the field: its name, or "floating" for none.
std::string zone_shown_as(const std::string& zone);
// The drop-down's choices for the text typed so far.
std::vector<std::string> zone_choices(const std::string& typed);

class ZoneEntry {
 public:
  // Makes `frame` holding the field (".entry") showing `zone`.
  ZoneEntry(std::string frame, const std::string& zone);

  const std::string frame;
  std::string entry() const { return frame + ".entry"; }
  std::string text() const;
  void set_enabled(bool enabled);
  // The list follows what was typed.
  void on_typed();

 private:
  void show_choices(const std::vector<std::string>& choices);
};

}  // namespace mobrin
