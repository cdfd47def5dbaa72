/*
 * Builds the rows that set two versions of an event side by side. conflict_versions first adds the
 * summary and start, then collects the other property names from both events and adds a row for
 * each whose stored values differ, and last compares the inner components. Whether a row appears
 * is decided on the stored values, while its text comes from values_of, which formats each value
 * by its property and cuts the joined result to the column width. Nothing is kept between calls
 * and neither event is changed.
 */
#include "store/conflict_versions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <variant>

#include "base/utf8.h"
#include "ical/datetime.h"
#include "ical/text.h"
#include "ical/write.h"
#include "store/edate.h"
#include "store/view_notices.h"

namespace mobrin {
namespace {

using ical::Component;
using ical::ComponentPtr;
using ical::Property;

// A value's width in the question's columns, in characters.
constexpr std::size_t MOST_CHARS = 36;

// Properties every edit changes, which tell the user nothing.
constexpr std::array<std::string_view, 5> BOOKKEEPING = {"UID", "DTSTAMP", "LAST-MODIFIED", "SEQUENCE", "CREATED"};
// Properties whose value is TEXT, shown unescaped.
constexpr std::array<std::string_view, 7> TEXTS = {"SUMMARY", "DESCRIPTION", "LOCATION", "COMMENT",
                                                   "CATEGORIES", "CONTACT", "RESOURCES"};

struct Named {
  std::string_view property, name;
};
// A property missing from this table is shown under its own name by field_name, so a new entry
// changes the label alone and not which rows appear.
constexpr std::array<Named, 12> NAMES = {{{"SUMMARY", "Summary"},
                                          {"DTSTART", "Start"},
                                          {"DTEND", "End"},
                                          {"DURATION", "Duration"},
                                          {"LOCATION", "Location"},
                                          {"DESCRIPTION", "Description"},
                                          {"CATEGORIES", "Category"},
                                          {"RRULE", "Repeats"},
                                          {"RDATE", "Extra dates"},
                                          {"EXDATE", "Excluded dates"},
                                          {"STATUS", "Status"},
                                          {"URL", "Link"}}};

// Takes any container of names, as it serves both the fixed arrays and the growing vector in
// conflict_versions.
bool listed(std::string_view name, auto const& list) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

std::string field_name(std::string_view property) {
  for (const Named& n : NAMES)
    if (n.property == property) return std::string(n.name);
  return std::string(property);
}

// One line of at most MOST_CHARS characters.
std::string short_line(std::string_view text) {
  // shortened() adds "..." after the characters it keeps.
  const std::string line = one_line_summary(text);
  // Measured in characters, not bytes, so accented text gets the same width. A longer line keeps
  // 33 characters, which with the dots makes 36.
  return utf8_length(line) <= MOST_CHARS ? line : shortened(line, MOST_CHARS - 3);
}

// "01/10/2024 18:30", with " UTC" or " Europe/Berlin" for a time that has a zone.
std::string date_text(const Property& p) {
  const auto value = ical::parse_date_or_datetime(p.value());
  // A value that does not parse as a date is shown as it is stored, so the user still sees what
  // that side holds.
  if (!value) return short_line(p.value());
  std::string text = Edate::from_datetime(*value).as_string();
  if (!value->has_time) return text;
  char time[16];
  if (value->second != 0)
    std::snprintf(time, sizeof time, " %02d:%02d:%02d", value->hour, value->minute, value->second);
  else
    std::snprintf(time, sizeof time, " %02d:%02d", value->hour, value->minute);
  text += time;
  // UTC is told from the stored value and goes before TZID. A time with neither gets no suffix.
  if (ical::is_utc(p.value())) text += " UTC";
  else if (const auto zone = p.param("TZID")) text += " " + *zone;
  return short_line(text);
}

// Formats by property name: dates through date_text, TEXT values unescaped, and everything else,
// such as RRULE or EXDATE, as stored.
std::string value_text(const Property& p) {
  const std::string_view name = p.name();
  if (name == "DTSTART" || name == "DTEND" || name == "RECURRENCE-ID") return date_text(p);
  if (listed(name, TEXTS)) return ical::text_unescape(p.value());
  return std::string(p.value());
}

// Every value of `property` in `event`, joined; "(none)" when it has none.
std::string values_of(const Component& event, std::string_view property) {
  // Values are joined in full and shortened once at the end, so the width limit holds for the
  // whole cell and not for each value.
  std::string joined;
  for (const Property* p : event.find_all(property)) {
    if (!joined.empty()) joined += ", ";
    joined += value_text(*p);
  }
  return joined.empty() ? "(none)" : short_line(joined);
}

// The reminders and other inner components, compared whole.
std::string inner_text(const Component& event) {
  // Serializing takes in every property of the inner components, so a reminder moved from 10 to 15
  // minutes before counts as a difference although the number of reminders is the same.
  std::string text;
  for (const auto& item : event.items())
    if (const auto* c = std::get_if<ComponentPtr>(&item)) text += ical::serialize(**c);
  return text;
}

std::string reminders_text(const Component& event) {
  const std::size_t n = event.children("VALARM").size();
  return n == 0 ? "(none)" : n == 1 ? "1 reminder" : std::to_string(n) + " reminders";
}

}  // namespace

std::vector<VersionField> conflict_versions(const Component* mine, const Component* theirs) {
  std::vector<VersionField> fields;
  auto side = [](const Component* event, std::string_view property) {
    return event ? values_of(*event, property) : std::string("(deleted)");
  };
  for (const std::string_view always : {std::string_view("SUMMARY"), std::string_view("DTSTART")})
    fields.push_back({field_name(always), side(mine, always), side(theirs, always)});
  // Everything below dereferences both events, so a deleted side has to end here.
  if (!mine || !theirs) return fields;

  std::vector<std::string_view> names;  // in the order first met, mine's first
  for (const Component* event : {mine, theirs})
    for (const auto& item : event->items()) {
      const auto* p = std::get_if<Property>(&item);
      if (!p || p->verbatim()) continue;
      const std::string_view name = p->name();
      // Skips the two rows already added, the bookkeeping, and names met before, so a property
      // that occurs twice or on both sides gives one row.
      if (name == "SUMMARY" || name == "DTSTART" || listed(name, BOOKKEEPING) || listed(name, names)) continue;
      names.push_back(name);
    }
  for (const std::string_view name : names) {
    // Compares the stored values in their order, not the shown texts: two long descriptions that
    // differ only after the cut still get a row. A property that one side lacks gives an empty
    // list there and so differs.
    auto raw = [name](const Component& event) {
      std::vector<std::string_view> lines;
      for (const Property* p : event.find_all(name)) lines.push_back(p->value());
      return lines;
    };
    if (raw(*mine) == raw(*theirs)) continue;
    fields.push_back({field_name(name), values_of(*mine, name), values_of(*theirs, name)});
  }
  if (inner_text(*mine) != inner_text(*theirs))
    fields.push_back({"Reminders", reminders_text(*mine), reminders_text(*theirs)});
  return fields;
}

}  // namespace mobrin
