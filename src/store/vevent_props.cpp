/*
 * Sorts the properties of one event into named slots by their exact upper-case names. A property
 * kept once holds its first appearance and later ones are ignored, while RRULE, RDATE and EXDATE
 * lines are all gathered in order. The result points into the component's items, so the component
 * must outlive it and its items must stay unchanged meanwhile.
 */
#include "store/vevent_props.h"

#include <string_view>
#include <variant>

namespace mobrin {

using namespace std::string_view_literals;

VeventProps read_vevent_props(const ical::Component& vevent) {
  VeventProps p;
  auto first = [](const ical::Property*& slot, const ical::Property* prop) {
    if (!slot) slot = prop;
  };
  for (const auto& item : vevent.items()) {
    // Nested components are passed over, so an alarm's DURATION or DESCRIPTION is not taken for
    // the event's own.
    const auto* prop = std::get_if<ical::Property>(&item);
    if (!prop) continue;
    const std::string_view n = prop->name();
    // By length first: an event's many other lines (alarms' parents, X-
    // properties) then cost one comparison or none.
    switch (n.size()) {
      case 3:
        if (n == "UID"sv) first(p.uid, prop);
        break;
      case 5:
        if (n == "DTEND"sv) first(p.dtend, prop);
        else if (n == "RRULE"sv) p.rrules.add(prop);
        else if (n == "RDATE"sv) p.rdates.add(prop);
        break;
      case 6:
        if (n == "STATUS"sv) first(p.status, prop);
        else if (n == "EXDATE"sv) p.exdates.add(prop);
        break;
      case 7:
        if (n == "DTSTART"sv) first(p.dtstart, prop);
        else if (n == "DTSTAMP"sv) first(p.dtstamp, prop);
        else if (n == "CREATED"sv) first(p.created, prop);
        else if (n == "SUMMARY"sv) first(p.summary, prop);
        break;
      case 8:
        if (n == "DURATION"sv) first(p.duration, prop);
        else if (n == "LOCATION"sv) first(p.location, prop);
        else if (n == "SEQUENCE"sv) first(p.sequence, prop);
        break;
      case 10:
        if (n == "CATEGORIES"sv) first(p.categories, prop);
        break;
      case 11:
        if (n == "DESCRIPTION"sv) first(p.description, prop);
        break;
      case 13:
        if (n == "RECURRENCE-ID"sv) first(p.recurrence_id, prop);
        break;
      default:
        break;
    }
  }
  return p;
}

}  // namespace mobrin
