/*
 * Builds an iCalendar text of made-up events from a seeded random generator. make_calendar writes
 * the header and the time zone definitions, then has one Maker append the events in turn to the
 * same string. The Maker carries its random state from event to event, so a draw added, dropped or
 * moved can change everything generated after it. Event lines go through put_line, which folds
 * them and ends them with CR LF; the header and zone texts bring their own line ends.
 */
#include "calendar_generator.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

namespace benchgen {
namespace {

const char* const WORDS[] = {
    "meeting", "with", "the", "team", "about", "quarterly", "budget", "review", "lunch", "dentist",
    "appointment", "call", "project", "deadline", "school", "pickup", "birthday", "party", "flight",
    "hotel", "booking", "confirmation", "bring", "documents", "notes", "discuss", "plans", "garden",
    "service", "garage", "doctor", "yoga", "class", "concert", "tickets", "train", "platform",
    "room", "agenda", "minutes", "follow-up", "action", "items", "status", "update", "reminder"};
// Multi-byte words, up to four bytes a character, so that some folds fall next to or inside a
// character.
const char* const FOREIGN[] = {"réunion", "été", "Straße", "Grüße", "Müller", "café", "naïve",
                               "São Paulo", "Ελλάδα", "Zürich", "Åsa", "東京", "会議", "Kraków",
                               "Ångström", "😀", "✓ done", "→ next"};
const char* const CATEGORIES[] = {"work", "home", "+blues", "_wheat", "health", "family", "travel", ""};
// Each name needs its VTIMEZONE in ZONE_DEFS, and event() picks with a literal 3, so a zone added
// here must be added there too.
const char* const ZONES[] = {"Europe/Berlin", "America/New_York", "Asia/Tokyo"};
const char* const ZONE_DEFS[] = {
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\n"
    "TZOFFSETTO:+0200\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n",
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:STANDARD\r\nDTSTART:19701101T020000\r\n"
    "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
    "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nTZOFFSETFROM:-0500\r\n"
    "TZOFFSETTO:-0400\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n",
    "BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "TZOFFSETFROM:+0900\r\nTZOFFSETTO:+0900\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
};

// Folds one content line at 75 octets, never inside a UTF-8 character.
void put_line(std::string& out, std::string_view line) {
  // 200 ASCII bytes come out as pieces of 75, 74 and 51.
  std::size_t limit = 75;
  while (line.size() > limit) {
    // line[cut] is in range because the line is longer than limit. Stepping back over continuation
    // bytes (10xxxxxx) leaves the cut at the start of a character, at most three bytes earlier in
    // valid UTF-8.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    limit = 74;  // the leading blank counts
  }
  out.append(line);
  out += "\r\n";
}

class Maker {
 public:
  Maker(unsigned seed, const Mix& mix) : rng_(seed), mix_(mix) {}

  // Uniform in 0 to n - 1; n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Joins the words with blanks, or one time in nine with a comma. Escaped text writes that comma
  // as a backslash and comma, since a bare comma separates values in iCalendar text.
  std::string words(int count, bool escaped) {
    std::string s;
    for (int i = 0; i < count; ++i) {
      if (i) s += pick(9) == 0 ? (escaped ? "\\, " : ", ") : " ";
      s += pick(7) == 0 ? FOREIGN[pick(std::size(FOREIGN))] : WORDS[pick(std::size(WORDS))];
    }
    return s;
  }

  void event(std::string& out, int index, int events) {
    // About ten events a day, roughly in date order, from 2000 on.
    const int span = std::max(events / 10, 1);
    // The product is taken in long long because it outgrows int at a few hundred thousand events.
    // Event 5000 of 10,000 has span 1000, so day 500 plus 0 to 2.
    const int day_index = static_cast<int>(static_cast<long long>(index) * span / events) + pick(3);
    // Years count 365 days, so February 29 never comes up. Day 500 is 2001 with doy 135, which the
    // month loop reduces by 31, 28, 31 and 30 to 15: May 16.
    int y = 2000 + day_index / 365, doy = day_index % 365;
    static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0;
    while (doy >= month_days[m]) doy -= month_days[m++];
    const int d = doy + 1;
    ++m;
    char date[32], stamp[48], buf[160];
    std::snprintf(date, sizeof date, "%04d%02d%02d", y, m, d);
    // One stamp in three lies in the year before the event. Days stop at 28 to be valid in every
    // month.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02dZ", y - (pick(3) == 0), 1 + pick(12),
                  1 + pick(28), pick(24), pick(60), pick(60));

    put_line(out, "BEGIN:VEVENT");
    // The index at the end keeps UIDs distinct within a calendar, whatever the random digits are.
    std::snprintf(buf, sizeof buf, "UID:%08x-%04x-4%03x-bench-%d@example.org", static_cast<unsigned>(rng_()),
                  pick(65536), pick(4096), index);
    put_line(out, buf);
    put_line(out, std::string("DTSTAMP:") + stamp);
    if (pick(2)) put_line(out, std::string("CREATED:") + stamp);
    // 0 to 2 is an all-day event, 3 to 6 a zoned one with DTEND, 7 to 9 one with a DURATION.
    const int kind = pick(10);
    const int hour = 7 + pick(12);
    if (kind < 3) {
      put_line(out, std::string("DTSTART;VALUE=DATE:") + date);
    } else if (kind < 7) {
      const char* zone = ZONES[pick(3)];
      std::snprintf(buf, sizeof buf, "DTSTART;TZID=%s:%sT%02d%02d00", zone, date, hour, pick(4) * 15);
      put_line(out, buf);
      // The end is in the hour after the start, so it always follows it: 15 minutes later at least
      // (9:45 to 10:00), 1 hour 45 at most. Hours reach 19, so both stay on one date.
      std::snprintf(buf, sizeof buf, "DTEND;TZID=%s:%sT%02d%02d00", zone, date, hour + 1, pick(4) * 15);
      put_line(out, buf);
    } else if (mix_.every_timed_zoned) {
      // The zone is an extra draw that the UTC branch does not make, so the two mixes part from
      // here on.
      std::snprintf(buf, sizeof buf, "DTSTART;TZID=%s:%sT%02d0000", ZONES[pick(3)], date, hour);
      put_line(out, buf);
      put_line(out, "DURATION:PT1H30M");
    } else {
      std::snprintf(buf, sizeof buf, "DTSTART:%sT%02d0000Z", date, hour);
      put_line(out, buf);
      put_line(out, "DURATION:PT1H30M");
    }
    put_line(out, "SUMMARY:" + words(3 + pick(5), true));
    std::string description = "DESCRIPTION:";
    for (int lines = 2 + pick(4), i = 0; i < lines; ++i) {
      // A backslash and the letter n, the iCalendar form of a line break; a real one would end the
      // property.
      if (i) description += "\\n";
      description += words(6 + pick(8), true);
    }
    put_line(out, description);
    if (pick(3)) put_line(out, "LOCATION:" + words(2, true));
    if (const char* cat = CATEGORIES[pick(std::size(CATEGORIES))]; *cat)
      put_line(out, std::string("CATEGORIES:") + cat + (pick(4) == 0 ? ",extra" : ""));
    // The default draws one in five, as it always has, so its calendars stay the same.
    const bool repeats = mix_.repeating_percent == 20 ? pick(5) == 0 : pick(100) < mix_.repeating_percent;
    if (repeats) put_line(out, pick(2) ? "RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO,WE" : "RRULE:FREQ=MONTHLY;BYMONTHDAY=15");
    put_line(out, "STATUS:CONFIRMED");
    put_line(out, "TRANSP:OPAQUE");
    if (pick(3) == 0) {
      put_line(out, "BEGIN:VALARM");
      put_line(out, "ACTION:DISPLAY");
      put_line(out, "DESCRIPTION:Reminder");
      put_line(out, "TRIGGER:-PT15M");
      put_line(out, "END:VALARM");
    }
    put_line(out, "END:VEVENT");
  }

 private:
  std::mt19937 rng_;
  Mix mix_;
};

}  // namespace

std::string make_calendar(int events, unsigned seed, const Mix& mix) {
  Maker maker(seed, mix);
  std::string out;
  // Widened before multiplying, so a large count cannot overflow int. 10,000 events reserve
  // 6,404,096 bytes.
  out.reserve(static_cast<std::size_t>(events) * 640 + 4096);
  out += "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Generator//EN\r\nCALSCALE:GREGORIAN\r\n";
  for (const char* zone : ZONE_DEFS) out += zone;
  // With no events the loop is skipped, and so is the division by events in event().
  for (int i = 0; i < events; ++i) maker.event(out, i, events);
  out += "END:VCALENDAR\r\n";
  return out;
}

}  // namespace benchgen
