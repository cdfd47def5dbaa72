/*
 * Reads a loaded calendar's name, colour and event count from its component tree and writes the
 * name and colour back. Readers given a key look the tree up in CalendarsTable and have a fallback
 * answer for an unknown key. The setters by key work in a fixed order: fetch the tree, let
 * put_calendar_color or put_calendar_name check the value and replace the properties, then mark
 * CalendarsDirty and note the property names. A refused value therefore leaves tree, flag and
 * notes as they were. The notes sit in one static map, in memory alone, until they are forgotten
 * by key.
 */
#include "store/calendar_properties.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <variant>

#include "base/ascii.h"
#include "ical/text.h"
#include "store/css_color_names.h"
#include "store/nearest_css_color.h"
#include "store/tables.h"

namespace mobrin {

namespace {

constexpr std::string_view kIcsSuffix = ".ics";

// `s` without the blanks (spaces, tabs) at either end.
std::string_view trim_ascii(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// True for an empty string too, so callers check the length themselves.
bool is_hex_digits(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// A colour value as written by others, in a form Tk reads: "#RRGGBBAA"
// loses its opacity, which Tk has no use for.
std::optional<std::string> usable_color(const ical::Property* prop) {
  if (!prop) return std::nullopt;
  // The std::string copy is needed: trim_ascii returns a view into the unescaped text, which is
  // gone after this statement.
  std::string value(trim_ascii(ical::text_unescape(prop->value())));
  if (value.empty()) return std::nullopt;
  if (value.size() == 9 && value[0] == '#' && is_hex_digits(std::string_view(value).substr(1)))
    value.resize(7);
  return value;
}

// The form is checked first, so std::stoi below meets nothing but hex digits and cannot throw.
// "#ff8000" gives 255, 128, 0.
std::optional<Rgb> hex_rgb(std::string_view hex) {
  if (hex.size() != 7 || hex[0] != '#' || !is_hex_digits(hex.substr(1))) return std::nullopt;
  auto channel = [hex](std::size_t at) {
    return static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16));
  };
  return Rgb{channel(1), channel(3), channel(5)};
}

}  // namespace

std::string calendar_shown_name(const std::string& key) {
  if (const ical::ComponentPtr* tree = CalendarsTable.find(key))
    if (const ical::Property* name = (*tree)->find("X-WR-CALNAME")) {
      // Blanks decide only whether the name counts as text; a name that has some is returned
      // untrimmed.
      std::string text = ical::text_unescape(name->value());
      if (!trim_ascii(text).empty()) return text;
    }
  // The strict > keeps a key that is just ".ics" whole instead of showing an empty name.
  if (key.size() > kIcsSuffix.size() && iequals(std::string_view(key).substr(key.size() - 4), kIcsSuffix))
    return key.substr(0, key.size() - kIcsSuffix.size());
  return key;
}

std::optional<std::string> calendar_own_color(const ical::Component& calendar) {
  const std::optional<std::string> color = usable_color(calendar.find("COLOR"));
  const std::optional<std::string> exact = usable_color(calendar.find("X-APPLE-CALENDAR-COLOR"));
  if (!color) return exact;
  // Stays empty when COLOR is no CSS3 name, such as "#336699"; COLOR is then returned as it
  // stands. The comparison below is by colour value, so two names for one colour ("gray" and
  // "grey") match alike.
  const std::optional<Rgb> named = css_color_rgb(*color);
  // A name that is the nearest to the exact colour beside it stands for
  // that colour (the pair a colour set here writes, read back as set).
  if (named && exact)
    if (const std::optional<Rgb> exact_rgb = hex_rgb(*exact))
      if (css_color_rgb(nearest_css_color(*exact_rgb)) == named) return to_lower_ascii(*exact);
  return color;
}

std::optional<std::string> calendar_own_color(const std::string& key) {
  const ical::ComponentPtr* tree = CalendarsTable.find(key);
  return tree ? calendar_own_color(**tree) : std::nullopt;
}

std::size_t calendar_event_count(const std::string& key) {
  const ical::ComponentPtr* tree = CalendarsTable.find(key);
  if (!tree) return 0;
  std::size_t count = 0;
  // Looks at direct children alone, without descending into them.
  for (const auto& item : (*tree)->items())
    if (const auto* child = std::get_if<ical::ComponentPtr>(&item); child && (*child)->name() == "VEVENT") ++count;
  return count;
}

bool is_hex_color(const std::string& color) {
  return color.size() == 7 && color[0] == '#' && is_hex_digits(std::string_view(color).substr(1));
}

void put_calendar_color(ical::Component& calendar, const std::string& color) {
  // Must come before both replace calls: a bad colour then leaves the calendar untouched, and
  // hex_rgb below can be dereferenced without a test.
  if (!is_hex_color(color)) throw std::invalid_argument("not a colour of the form #rrggbb: " + color);
  // COLOR takes a CSS3 name; the exact colour goes in the other property,
  // where phones and servers read eight digits, the last two the opacity.
  calendar.replace(ical::Property("COLOR", "", std::string(nearest_css_color(*hex_rgb(color)))));
  // Adds full opacity, so "#ff8000" is stored as "#FF8000FF"; usable_color cuts the last two
  // digits off again on reading.
  calendar.replace(ical::Property("X-APPLE-CALENDAR-COLOR", "", to_upper_ascii(color) + "FF"));
}

void put_calendar_name(ical::Component& calendar, const std::string& name) {
  if (trim_ascii(name).empty()) throw std::invalid_argument("a calendar name cannot be empty");
  calendar.replace(ical::Property("X-WR-CALNAME", "", ical::text_escape(name)));
}

namespace {

// A function-local static, built on first use, so it is ready whichever code asks first.
OrderedMap<std::string, std::vector<std::string>>& set_here() {
  static OrderedMap<std::string, std::vector<std::string>> names;
  return names;
}

// Adds the names to those noted for `key`, each once however often the property is set.
void note_set_here(const std::string& key, std::initializer_list<const char*> names) {
  std::vector<std::string>* noted = set_here().find(key);
  if (!noted) {
    set_here().set(key, {});
    noted = set_here().find(key);
  }
  for (const char* name : names)
    if (std::find(noted->begin(), noted->end(), name) == noted->end()) noted->push_back(name);
}

}  // namespace

// Returns a copy, so the caller's list stays valid after the notes for `key` are forgotten.
std::vector<std::string> calendar_properties_set_here(const std::string& key) {
  const std::vector<std::string>* noted = set_here().find(key);
  return noted ? *noted : std::vector<std::string>();
}

void forget_calendar_properties_set_here(const std::string& key) { set_here().erase(key); }

void set_calendar_color(const std::string& key, const std::string& color) {
  ical::Component& calendar = *CalendarsTable.at(key);
  // Throws before the two lines below on a bad colour, so a refused edit neither marks the
  // calendar changed nor notes a property.
  put_calendar_color(calendar, color);
  CalendarsDirty.set(key, true);
  note_set_here(key, {"COLOR", "X-APPLE-CALENDAR-COLOR"});
}

void set_calendar_name(const std::string& key, const std::string& name) {
  ical::Component& calendar = *CalendarsTable.at(key);
  put_calendar_name(calendar, name);
  CalendarsDirty.set(key, true);
  note_set_here(key, {"X-WR-CALNAME"});
}

}  // namespace mobrin
