#include "store/builtin_vtimezone.h"

#include <libical/ical.h>

#include <cstdlib>
#include <memory>
#include <variant>

#include "ical/parse.h"

namespace mobrin {
namespace {

struct MallocFree {
  void operator()(char* p) const { std::free(p); }
};
using MallocText = std::unique_ptr<char, MallocFree>;

// Letters, digits and "/_+-" in parts that are not "." or "..": what zone
// names hold. Anything else never reaches libical, which looks the name up
// as a path under its zone folder.
bool plain_zone_name(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.front() == '/' || name.back() == '/') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                    c == '_' || c == '+' || c == '-';
    if (!ok) return false;
  }
  return name.find("//") == std::string::npos;
}

// libical's text of its zone `name`; empty when it has none.
std::string libical_zone_text(const std::string& name) {
  // The zone and its component belong to libical's table of zones, which
  // it keeps for the whole run: only the text is ours to free.
  icaltimezone* zone = icaltimezone_get_builtin_timezone(name.c_str());
  icalcomponent* comp = zone ? icaltimezone_get_component(zone) : nullptr;
  MallocText text(comp ? icalcomponent_as_ical_string_r(comp) : nullptr);
  icalerror_clear_errno();  // a miss would linger into libical's next call
  return text ? std::string(text.get()) : std::string();
}

std::size_t first_component(const ical::Component& c) {
  const auto& items = c.items();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (std::holds_alternative<ical::ComponentPtr>(items[i])) return i;
  return items.size();
}

bool defines(const ical::Component& vcalendar, const std::string& tzid) {
  for (const auto& vtz : vcalendar.children("VTIMEZONE"))
    if (const ical::Property* id = vtz->find("TZID"); id && id->value() == tzid) return true;
  return false;
}

}  // namespace

ical::ComponentPtr vtimezone_for(const std::string& iana_name) {
  if (iana_name == "UTC" || !plain_zone_name(iana_name)) return nullptr;
  const std::string text = libical_zone_text(iana_name);
  if (text.empty()) return nullptr;
  // Read by our own parser, like any other calendar text.
  ical::ComponentPtr calendar;
  try {
    calendar = ical::parse_calendar("BEGIN:VCALENDAR\r\n" + text + "END:VCALENDAR\r\n");
  } catch (const ical::ParseError&) {
    return nullptr;
  }
  const auto found = calendar->children("VTIMEZONE");
  if (found.size() != 1) return nullptr;
  // libical names its zones with a prefix of its own; events name them by
  // their IANA names, which peers know.
  found[0]->replace(ical::Property("TZID", "", iana_name));
  return found[0];
}

void ensure_vtimezone(ical::Component& vcalendar, const std::string& tzid) {
  if (tzid.empty() || tzid == "UTC" || defines(vcalendar, tzid)) return;
  ical::ComponentPtr vtz = vtimezone_for(tzid);
  if (!vtz) return;
  const auto& items = vcalendar.items();
  std::size_t at = first_component(vcalendar);
  for (std::size_t i = at; i < items.size(); ++i)
    if (const auto* c = std::get_if<ical::ComponentPtr>(&items[i]); c && ical::iequals((*c)->name(), "VTIMEZONE"))
      at = i + 1;
  vcalendar.replace_child_run(at, 0, {vtz});
}

}  // namespace mobrin
