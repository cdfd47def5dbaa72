/*
 * Checks which properties read_vevent_props picks out of a VEVENT. Each test builds a small
 * calendar as text, parses it through first_event and compares the pointers and lists in the
 * result with the values written in that text. One test covers an event with repeated and nested
 * properties, the other an event that has none of those looked for.
 */
#include "store/vevent_props.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ical/parse.h"

namespace mobrin {
namespace {

// Each property in `lines` must end with its own CRLF, because END:VEVENT is joined straight on.
// The calendars stay in `kept` until the program ends, so pointers into an event outlive the call.
ical::ComponentPtr first_event(const std::string& lines) {
  static std::vector<ical::ComponentPtr> kept;  // the event views its calendar's text
  kept.push_back(ical::parse_calendar("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\nEND:VCALENDAR\r\n"));
  return kept.back()->children("VEVENT").at(0);
}

std::vector<std::string> values(const PropertyList& list) {
  std::vector<std::string> out;
  for (const ical::Property* p : list) out.emplace_back(p->value());
  return out;
}

TEST(VeventProps, TakesTheFirstOfEachAndEveryListedOneInOrder) {
  // The 2024 start comes first and in lower case, so taking 20250101T100000 would mean that case
  // mattered or that the last one won. The alarm stands before the event's own SUMMARY and
  // DURATION, so a reader that went into nested components would return PT5M instead of PT1H.
  const auto vevent = first_event(
      "dtstart:20240101T100000\r\nDTSTART:20250101T100000\r\nUID:a\r\nUID:b\r\n"
      "RRULE:FREQ=DAILY\r\nEXDATE:20240102T100000\r\nRRULE:FREQ=WEEKLY\r\nRDATE:20240301T100000\r\n"
      "EXDATE:20240103T100000,20240104T100000\r\nRRULE:FREQ=MONTHLY\r\nX-DTSTART:20000101\r\n"
      "BEGIN:VALARM\r\nDURATION:PT5M\r\nSUMMARY:in the alarm\r\nEND:VALARM\r\n"
      "SUMMARY:s\r\nDESCRIPTION:d\r\nCATEGORIES:c\r\nLOCATION:l\r\nSTATUS:CANCELLED\r\n"
      "RECURRENCE-ID:20240105T100000\r\nSEQUENCE:3\r\nDURATION:PT1H\r\nDTEND:20240101T110000\r\n"
      "CREATED:20230101T000000Z\r\nDTSTAMP:20230102T000000Z\r\n");
  const VeventProps p = read_vevent_props(*vevent);
  struct Case {
    const char* name;
    const ical::Property* prop;
    const char* value;
  };
  const Case cases[] = {
      {"DTSTART (lower-case name)", p.dtstart, "20240101T100000"},
      {"UID", p.uid, "a"},
      {"SUMMARY (not the alarm's)", p.summary, "s"},
      {"DESCRIPTION", p.description, "d"},
      {"CATEGORIES", p.categories, "c"},
      {"LOCATION", p.location, "l"},
      {"STATUS", p.status, "CANCELLED"},
      {"RECURRENCE-ID", p.recurrence_id, "20240105T100000"},
      {"SEQUENCE", p.sequence, "3"},
      {"DURATION (not the alarm's)", p.duration, "PT1H"},
      {"DTEND", p.dtend, "20240101T110000"},
      {"CREATED", p.created, "20230101T000000Z"},
      {"DTSTAMP", p.dtstamp, "20230102T000000Z"},
  };
  for (const Case& c : cases) {
    // A null must end the test here, since the next line dereferences the pointer.
    ASSERT_NE(c.prop, nullptr) << c.name;
    EXPECT_EQ(c.prop->value(), c.value) << c.name;
  }
  EXPECT_EQ(values(p.rrules), (std::vector<std::string>{"FREQ=DAILY", "FREQ=WEEKLY", "FREQ=MONTHLY"}));
  // Entries are whole properties, not dates: three excluded dates on two EXDATE lines give two
  // entries, the second with its comma intact.
  EXPECT_EQ(values(p.exdates), (std::vector<std::string>{"20240102T100000", "20240103T100000,20240104T100000"}));
  EXPECT_EQ(values(p.rdates), (std::vector<std::string>{"20240301T100000"}));
  EXPECT_EQ(p.rrules.front()->value(), "FREQ=DAILY");
}

TEST(VeventProps, AnEventWithoutThemHasNone) {
  // DTSTARTX begins with a known name and X-UID ends with one, so only a match on the full name
  // leaves both out.
  const VeventProps p = read_vevent_props(*first_event("X-UID:a\r\nDTSTARTX:20240101\r\nBEGIN:VALARM\r\nUID:b\r\nEND:VALARM\r\n"));
  for (const ical::Property* prop : {p.dtstart, p.dtend, p.duration, p.uid, p.dtstamp, p.created, p.summary,
                                     p.description, p.categories, p.location, p.status, p.recurrence_id, p.sequence})
    EXPECT_EQ(prop, nullptr);
  // Between them, the three lists try empty(), size() and the iterators on a list with no entries.
  EXPECT_TRUE(p.rrules.empty());
  EXPECT_EQ(p.rdates.size(), 0u);
  EXPECT_EQ(p.exdates.begin(), p.exdates.end());
}

}  // namespace
}  // namespace mobrin
