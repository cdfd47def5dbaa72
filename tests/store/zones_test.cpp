// A VTIMEZONE read quickly (from a recent year's rules, earlier years taken
// as the years with the same calendar) converts every time exactly as libical
// stepping the whole definition does: each distinct zone of the corpus
// calendars, the benchmark's, and a few written here for the cases the quick
// reading must leave alone or get right. Past libical's last year (2582) a
// zone keeps its summer time, as ICU's zone of the same rules does; a
// VTIMEZONE is found by its TZID read as TEXT; one whose rules cannot be
// used gives way to the zone of its name, and is said once per calendar.
#include "store/zones.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ical/parse.h"
#include "ical/write.h"
#include "store/civil_time.h"
#include "store/view_notices.h"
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

CivilSeconds at(int year, int month, int day, int hour, int minute = 0) {
  return mobrin::days_from_civil(year, month, day) * SECONDS_PER_DAY + hour * 3600 + minute * 60;
}

std::unique_ptr<mobrin::Zone> written_zone(const std::string& calendar, mobrin::ZoneReading reading) {
  return mobrin::zone_from_vtimezone(*ical::parse_calendar(calendar)->children("VTIMEZONE").at(0), reading);
}

// Central European rules since 1970, and the southern ones of Sydney since
// 2008, as ICU's zones of those rules hold them on without end.
const std::pair<std::string, const char*> LASTING[] = {
    {zone("Central", observance("STANDARD", "19701025T030000", "+0200", "+0100", "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU") +
                         observance("DAYLIGHT", "19700329T020000", "+0100", "+0200",
                                    "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU")),
     "Europe/Berlin"},
    {WRITTEN[0], "Australia/Sydney"},
};

// RFC 5545 3.3.5: a wall time in the hour summer time skips, or in the
// hour it repeats, is read with the offset before the change.
TEST(Zones, ASkippedOrRepeatedWallTimeTakesTheOffsetBeforeTheChange) {
  for (const auto reading : {mobrin::ZoneReading::Quick, mobrin::ZoneReading::Whole}) {
    const auto central = written_zone(LASTING[0].first, reading);
    ASSERT_TRUE(central);
    // The last Sundays of March and October.
    for (const auto& [year, spring, autumn] : {std::tuple{1999, 28, 31}, std::tuple{2024, 31, 27}, {2600, 30, 26}}) {
      const CivilSeconds skipped = at(year, 3, spring, 2, 30), repeated = at(year, 10, autumn, 2, 30);
      EXPECT_EQ(central->to_utc(skipped), skipped - 3600) << year;
      EXPECT_EQ(central->to_utc(skipped + 1800), skipped + 1800 - 7200) << year;
      EXPECT_EQ(central->to_utc(repeated - 1860), repeated - 1860 - 7200) << year;
      EXPECT_EQ(central->to_utc(repeated), repeated - 7200) << year;
      EXPECT_EQ(central->to_utc(repeated + 1800), repeated + 1800 - 3600) << year;
    }
  }
}

TEST(Zones, SummerTimeHoldsPastLibicalsLastYear) {
  for (const auto reading : {mobrin::ZoneReading::Quick, mobrin::ZoneReading::Whole}) {
    const auto central = written_zone(LASTING[0].first, reading);
    ASSERT_TRUE(central);
    for (int year : {2024, 2583, 2600, 3000, 4321, 9999}) {
      const CivilSeconds july = at(year, 7, 15, 12), january = at(year, 1, 15, 12);
      EXPECT_EQ(central->to_utc(july), july - 7200) << year;
      EXPECT_EQ(central->from_utc(july), july + 7200) << year;
      EXPECT_EQ(central->to_utc(january), january - 3600) << year;
      EXPECT_EQ(central->from_utc(january), january + 3600) << year;
    }
  }
}

// A zone whose last fixed onset is in 2150 repeats from then on; one whose
// rules step every third year repeats only every 1200 years, past what
// libical works out: from 2583 on it keeps the offset in force at the end
// of 2582 (winter, after the change of October), without libical working
// its changes out again for each time.
TEST(Zones, PastLibicalsLastYearZonesThatRepeatLaterOrNotAtAll) {
  const std::string daylight = observance("DAYLIGHT", "19700329T020000", "+0100", "+0200",
                                          "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU");
  const std::string standard = observance("STANDARD", "19701025T030000", "+0200", "+0100",
                                          "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU");
  std::string late = standard;
  late.insert(late.find("END:STANDARD"), "RDATE:21501025T030000\r\n");
  const auto later = written_zone(zone("Later", late + daylight), mobrin::ZoneReading::Quick);
  ASSERT_TRUE(later);
  for (int year : {2550, 2600, 9999}) {
    const CivilSeconds july = at(year, 7, 15, 12), january = at(year, 1, 15, 12);
    EXPECT_EQ(later->from_utc(july), july + 7200) << year;
    EXPECT_EQ(later->to_utc(january), january - 3600) << year;
  }
  std::string third = daylight;
  third.insert(third.find("BYMONTH"), "INTERVAL=3;");
  const auto rare = written_zone(zone("Every third year", standard + third), mobrin::ZoneReading::Quick);
  ASSERT_TRUE(rare);
  const CivilSeconds summer_2579 = at(2579, 7, 15, 12);  // 1970 + 3 * 203
  EXPECT_EQ(rare->from_utc(summer_2579), summer_2579 + 7200);
  EXPECT_EQ(rare->from_utc(at(2580, 7, 15, 12)), at(2580, 7, 15, 12) + 3600);
  for (int year = 2583; year < 2583 + 1000; ++year) {
    const CivilSeconds july = at(year, 7, 15, 12);
    ASSERT_EQ(rare->from_utc(july), july + 3600) << year;
    ASSERT_EQ(rare->to_utc(july), july - 3600) << year;
  }
}

TEST(Zones, FarYearsConvertAsIcusZoneOfTheSameRules) {
  for (const auto& [text, name] : LASTING) {
    const auto icu = mobrin::zone_from_name(name);
    ASSERT_TRUE(icu) << name;
    for (const auto reading : {mobrin::ZoneReading::Quick, mobrin::ZoneReading::Whole}) {
      const auto own = written_zone(text, reading);
      ASSERT_TRUE(own) << name;
      for (int year : {2024, 2499, 2500, 2582, 2583, 2600, 2899, 2900, 9998, 9999}) {
        int differing = 0;
        // Noon of every day; every quarter of an hour of the days around
        // a change of offset, as UTC times and as wall times.
        auto offset = [&icu](CivilSeconds t) { return icu->from_utc(t) - t; };
        const std::int64_t first = mobrin::days_from_civil(year, 1, 1), last = mobrin::days_from_civil(year, 12, 31);
        for (std::int64_t day = first; day <= last; ++day) {
          const CivilSeconds noon = day * SECONDS_PER_DAY + 43200;
          const bool change = offset(noon) != offset(noon + SECONDS_PER_DAY);
          const CivilSeconds from = change ? noon - 43200 : noon, to = change ? noon + 2 * SECONDS_PER_DAY : noon + 1;
          for (CivilSeconds t = from; t < to; t += 900)
            if ((own->from_utc(t) != icu->from_utc(t) || own->to_utc(t) != icu->to_utc(t)) && ++differing <= 3)
              ADD_FAILURE() << name << " differs at " << mobrin::civil_from_days(mobrin::day_of(t)).as_string()
                            << " +" << t - mobrin::day_of(t) * SECONDS_PER_DAY << " s";
        }
      }
    }
  }
}

std::string calendar_with(const std::string& vtimezones) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + vtimezones + "END:VCALENDAR\r\n";
}

std::string vtimezone(const std::string& tzid, const std::string& observances) {
  return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n" + observances + "END:VTIMEZONE\r\n";
}

std::vector<std::string> notices_of(const std::string& calendar) {
  std::vector<std::string> texts;
  for (const auto& n : mobrin::view_notices())
    if (n.calendar == calendar) texts.push_back(n.what);
  return texts;
}

TEST(Zones, AVtimezoneIsFoundByItsTzidReadAsText) {
  const auto tree = ical::parse_calendar(calendar_with(
      vtimezone("Kuala Lumpur\\, Singapore", observance("STANDARD", "16010101T000000", "+0900", "+0800", "")) +
      vtimezone("Semi\\;colon \\\\ back", observance("STANDARD", "16010101T000000", "+0300", "+0300", "")) +
      vtimezone("Odd\\x", observance("STANDARD", "16010101T000000", "+0500", "+0500", ""))));
  mobrin::forget_view_notices("text.ics");
  mobrin::ZoneResolver zones;
  const CivilSeconds wall = at(2008, 10, 31, 9, 30);
  const mobrin::Zone* kuala = zones.find("text.ics", *tree, "Kuala Lumpur, Singapore");
  ASSERT_TRUE(kuala);
  EXPECT_EQ(kuala->to_utc(wall), wall - 8 * 3600);
  const mobrin::Zone* semi = zones.find("text.ics", *tree, "Semi;colon \\ back");
  ASSERT_TRUE(semi);
  EXPECT_EQ(semi->to_utc(wall), wall - 3 * 3600);
  // An unknown escape stays as written, in the TZID and in the parameter.
  const mobrin::Zone* odd = zones.find("text.ics", *tree, "Odd\\x");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->to_utc(wall), wall - 5 * 3600);
  EXPECT_TRUE(notices_of("text.ics").empty());
}

TEST(Zones, RulesThatCannotBeUsedGiveWayToTheZoneOfTheirNameWithOneNotice) {
  const std::string daylight_from = "DTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n";
  const auto tree = ical::parse_calendar(calendar_with(
      vtimezone("Europe/Berlin", observance("STANDARD", "19700101T000000", "+0100", "+9999", "")) +
      vtimezone("Nowhere/Minutely", "BEGIN:DAYLIGHT\r\n" + daylight_from + "RRULE:FREQ=MINUTELY\r\nEND:DAYLIGHT\r\n") +
      vtimezone("Nowhere/Feb30", "BEGIN:DAYLIGHT\r\n" + daylight_from +
                                     "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\nEND:DAYLIGHT\r\n")));
  mobrin::forget_view_notices("rules.ics");
  const CivilSeconds summer = at(2024, 7, 10, 12);
  for (int round = 0; round < 2; ++round) {
    mobrin::ZoneResolver zones;  // a new question: each zone is resolved again
    for (int twice = 0; twice < 2; ++twice) {
      const mobrin::Zone* berlin = zones.find("rules.ics", *tree, "Europe/Berlin");
      ASSERT_TRUE(berlin);
      EXPECT_EQ(berlin->to_utc(summer), summer - 7200);
      EXPECT_EQ(berlin->from_utc(summer), summer + 7200);
      EXPECT_FALSE(zones.find("rules.ics", *tree, "Nowhere/Minutely"));
      EXPECT_FALSE(zones.find("rules.ics", *tree, "Nowhere/Feb30"));
    }
  }
  const std::vector<std::string> notices = notices_of("rules.ics");
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0],
            "time zone \"Europe/Berlin\" has rules that cannot be used (an offset beyond +/-23:59:59 or not "
            "written +hhmm[ss]: TZOFFSETTO \"+9999\"); the zone of that name is used instead");
  EXPECT_EQ(notices[1],
            "time zone \"Nowhere/Minutely\" has rules that cannot be used (a rule repeating more often than "
            "daily: \"FREQ=MINUTELY\"); its times are taken as written");
  EXPECT_EQ(notices[2],
            "time zone \"Nowhere/Feb30\" has rules that cannot be used (a rule that can never fall on a date: "
            "\"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\"); its times are taken as written");
}

}  // namespace
