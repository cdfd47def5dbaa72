// Component::replace: one property changed in its place, the others of its
// name gone, everything else as it was.
#include <gtest/gtest.h>

#include "ical/component.h"
#include "ical/parse.h"

namespace {

std::vector<std::string> lines_of(const ical::Component& c) {
  std::vector<std::string> out;
  for (const auto& item : c.items()) {
    if (const auto* p = std::get_if<ical::Property>(&item)) out.emplace_back(p->line());
    else out.push_back("[" + std::get<ical::ComponentPtr>(item)->name() + "]");
  }
  return out;
}

TEST(ComponentReplace, PutsThePropertyInThePlaceOfTheFirstOfItsName) {
  struct Case {
    const char* body;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"UID:a\nsummary;LANGUAGE=en:old\nDTSTART:20260101\n", {"UID:a", "SUMMARY:new", "DTSTART:20260101"}},
      // Others of the name go, wherever they are.
      {"SUMMARY:one\nUID:a\nSUMMARY:two\n", {"SUMMARY:new", "UID:a"}},
      // None yet: after the last property, before the components after it.
      {"UID:a\nBEGIN:VALARM\nACTION:DISPLAY\nEND:VALARM\n", {"UID:a", "SUMMARY:new", "[VALARM]"}},
      // A property of a child component is not the component's own.
      {"BEGIN:VALARM\nSUMMARY:inner\nEND:VALARM\nUID:a\n", {"[VALARM]", "UID:a", "SUMMARY:new"}},
  };
  for (const Case& c : cases) {
    const auto cal = ical::parse_calendar(std::string("BEGIN:VCALENDAR\nBEGIN:VEVENT\n") + c.body +
                                          "END:VEVENT\nEND:VCALENDAR\n");
    const auto event = cal->children("VEVENT").at(0);
    event->replace(ical::Property("SUMMARY", "", "new"));
    EXPECT_EQ(lines_of(*event), c.after) << c.body;
  }
}

}  // namespace
