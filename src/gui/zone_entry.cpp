/*
 * Lets the user type or pick a time zone in a Tk combobox driven through interpreter calls. The
 * constructor builds the widgets, shows the starting zone and fills the list; on_typed() then
 * reads the text back, works out the choices again and replaces the whole list. No zone is an
 * empty string on the way in but the word "floating" on screen, and text() returns that word as it
 * stands.
 */
#include "gui/zone_entry.h"

#include <cctype>

#include "gui/tk/interp.h"
#include "store/zone_names.h"

namespace mobrin {

std::string zone_shown_as(const std::string& zone) { return zone.empty() ? "floating" : zone; }

std::vector<std::string> zone_choices(const std::string& typed) {
  // Every name when nothing is typed yet (some 420); letters narrow it.
  constexpr std::size_t kShown = 1000;
  std::vector<std::string> out;
  // A prefix test that lowers only the typed side, so `word` must be in lower case: "Ut" fits
  // "utc" but would not fit "UTC".
  auto fits = [&typed](const std::string& word) {
    if (typed.size() > word.size()) return false;
    for (std::size_t i = 0; i < typed.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(typed[i])) != word[i]) return false;
    return true;
  };
  if (fits("utc")) out.push_back("UTC");
  if (fits("floating")) out.push_back("floating");
  for (std::string& name : zone_names_matching(typed, kShown)) out.push_back(std::move(name));
  return out;
}

ZoneEntry::ZoneEntry(std::string frame_, const std::string& zone) : frame(std::move(frame_)) {
  tk::Interp& in = tk::Interp::current();
  // Tk needs the parent to exist before its child. The frame itself is not packed here.
  in.call({"frame", frame});
  in.call({"ttk::combobox", entry(), "-width", 28});
  in.call({entry(), "set", zone_shown_as(zone)});
  in.call({"pack", entry(), "-side", "left"});
  // Opened before anything is typed, the list offers every zone.
  show_choices(zone_choices(""));
}

std::string ZoneEntry::text() const { return tk::Interp::current().call({entry(), "get"}); }

void ZoneEntry::set_enabled(bool enabled) {
  tk::Interp::current().call({entry(), "state", enabled ? "!disabled" : "disabled"});
}

void ZoneEntry::on_typed() { show_choices(zone_choices(text())); }

void ZoneEntry::show_choices(const std::vector<std::string>& choices) {
  tk::Words values;
  for (const std::string& c : choices) values.emplace_back(c);
  tk::Interp::current().call({entry(), "configure", "-values", tk::list_obj(values)});
}

}  // namespace mobrin
