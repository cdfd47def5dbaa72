// A VTIMEZONE read quickly (from a recent year's rules, earlier years taken
// as the years with the same calendar) converts every time exactly as libical
// stepping the whole definition does: each distinct zone of the corpus
// calendars, the benchmark's, and a few written here for the cases the quick
// reading must leave alone or get right.
#include "store/zones.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "ical/parse.h"
#include "ical/write.h"
#include "store/civil_time.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using mobrin::CivilSeconds;
using mobrin::SECONDS_PER_DAY;

std::string zone(const std::string& tzid, const std::string& observances) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n" + observances +
         "END:VTIMEZONE\r\nEND:VCALENDAR\r\n";
}

std::string observance(const std::string& kind, const std::string& start, const std::string& from,
                       const std::string& to, const std::string& rule) {
  return "BEGIN:" + kind + "\r\nDTSTART:" + start + "\r\nTZOFFSETFROM:" + from + "\r\nTZOFFSETTO:" + to + "\r\n" +
         (rule.empty() ? "" : "RRULE:" + rule + "\r\n") + "END:" + kind + "\r\n";
}

const std::string WRITTEN[] = {
    // Southern summer time, rules from 2008 on.
    zone("Sydney", observance("STANDARD", "20080406T030000", "+1100", "+1000", "FREQ=YEARLY;BYMONTH=4;BYDAY=1SU") +
                       observance("DAYLIGHT", "20081005T020000", "+1000", "+1100",
                                  "FREQ=YEARLY;BYMONTH=10;BYDAY=1SU")),
    // A change of rules in 2007 (the older ones end with UNTIL): read whole.
    zone("Eastern",
         observance("STANDARD", "19671029T020000", "-0400", "-0500",
                    "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20061029T060000Z") +
             observance("DAYLIGHT", "19870405T020000", "-0500", "-0400",
                        "FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20060402T070000Z") +
             observance("STANDARD", "20071104T020000", "-0400", "-0500", "FREQ=YEARLY;BYMONTH=11;BYDAY=1SU") +
             observance("DAYLIGHT", "20070311T020000", "-0500", "-0400", "FREQ=YEARLY;BYMONTH=3;BYDAY=2SU")),
    // Rules since 1601, a DTSTART that is none of the rule's dates, a
    // second Sunday, a change at midnight and at 23:00.
    zone("Old", observance("STANDARD", "16011028T030000", "+0200", "+0100", "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU") +
                    observance("DAYLIGHT", "16010325T020000", "+0100", "+0200", "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU")),
    zone("Odd", observance("STANDARD", "19700101T000000", "-0230", "-0330", "FREQ=YEARLY;BYMONTH=11;BYDAY=2SU") +
                    observance("DAYLIGHT", "19990310T230000", "-0330", "-0230", "FREQ=YEARLY;BYMONTH=3;BYDAY=2SA")),
    // A fifth Sunday some years lack, and a fixed offset: read whole.
    zone("Fifth", observance("STANDARD", "19701025T030000", "+0200", "+0100", "FREQ=YEARLY;BYMONTH=10;BYDAY=5SU") +
                      observance("DAYLIGHT", "19700329T020000", "+0100", "+0200", "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU")),
    zone("Fixed", observance("STANDARD", "19700101T000000", "+0530", "+0530", "")),
};

// Every VTIMEZONE text once.
std::set<std::string> all_zones() {
  std::set<std::string> texts;
  auto add = [&texts](const std::string& calendar) {
    try {
      for (const auto& vtz : ical::parse_calendar(calendar)->children("VTIMEZONE"))
        texts.insert(ical::serialize(*vtz));
    } catch (const std::exception&) {
    }
  };
  for (const std::string& z : WRITTEN) add(z);
  for (const auto& entry : fs::recursive_directory_iterator(MOBRIN_CORPUS_DIR))
    if (entry.path().extension() == ".ics") add(testsupport::slurp(entry.path()));
  return texts;
}

TEST(Zones, QuickReadingConvertsAsTheWholeDefinition) {
  const std::set<std::string> texts = all_zones();
  ASSERT_GT(texts.size(), std::size(WRITTEN));
  const std::int64_t first_day = mobrin::days_from_civil(1950, 1, 1), last_day = mobrin::days_from_civil(2060, 12, 31);
  for (const std::string& text : texts) {
    const auto vtz = ical::parse_calendar("BEGIN:VCALENDAR\r\n" + text + "END:VCALENDAR\r\n")->children("VTIMEZONE");
    ASSERT_EQ(vtz.size(), 1u);
    const auto quick = mobrin::zone_from_vtimezone(*vtz[0], mobrin::ZoneReading::Quick);
    const auto whole = mobrin::zone_from_vtimezone(*vtz[0], mobrin::ZoneReading::Whole);
    ASSERT_EQ(quick == nullptr, whole == nullptr) << text;
    if (!quick) continue;
    int differing = 0;
    auto check = [&](CivilSeconds t) {
      if (quick->to_utc(t) != whole->to_utc(t) || quick->from_utc(t) != whole->from_utc(t)) {
        if (++differing <= 3)
          ADD_FAILURE() << text << "differs at " << mobrin::civil_from_days(mobrin::day_of(t)).as_string() << " +"
                        << t % SECONDS_PER_DAY << " s";
      }
    };
    // Noon of every day, and every quarter of an hour of the days around a
    // change of offset.
    const CivilSeconds first_noon = first_day * SECONDS_PER_DAY + 43200;
    CivilSeconds offset_before = first_noon - whole->to_utc(first_noon);
    for (std::int64_t day = first_day; day <= last_day; ++day) {
      const CivilSeconds noon = day * SECONDS_PER_DAY + 43200;
      check(noon);
      const CivilSeconds offset = noon - whole->to_utc(noon);
      if (offset != offset_before)
        for (CivilSeconds t = (day - 2) * SECONDS_PER_DAY; t < (day + 1) * SECONDS_PER_DAY; t += 900) check(t);
      offset_before = offset;
    }
  }
}

}  // namespace
