/*
 * Converts a reminder lead, held as plain seconds, to and from a typed word, an English label and
 * a VALARM. trigger_value and reminder_lead_text both try the units from weeks down to seconds, so
 * a lead gets the same unit in the file as on the screen. A lead counts up going back from the
 * start, while a trigger offset is negative there, so the sign flips on writing and again on
 * reading.
 */
#include "store/reminder_choice.h"

#include "base/ascii.h"
#include "ical/text.h"
#include "store/alarms.h"

namespace mobrin {

namespace {

constexpr std::int64_t MINUTE = 60, HOUR = 3600, DAY = 86400, WEEK = 7 * DAY;
constexpr std::int64_t LONGEST_LEAD = 4 * WEEK;

// -PT15M, -PT2H, -P1D, -P1W: the largest unit that divides the lead.
std::string trigger_value(ReminderLead lead) {
  // Zero divides by every unit, so without this test it would come out as "-P0W".
  if (lead == 0) return "PT0S";
  if (lead % WEEK == 0) return "-P" + std::to_string(lead / WEEK) + "W";
  if (lead % DAY == 0) return "-P" + std::to_string(lead / DAY) + "D";
  // 5400 seconds is no whole number of hours, so it falls through to minutes and gives "-PT90M".
  if (lead % HOUR == 0) return "-PT" + std::to_string(lead / HOUR) + "H";
  if (lead % MINUTE == 0) return "-PT" + std::to_string(lead / MINUTE) + "M";
  return "-PT" + std::to_string(lead) + "S";
}

std::string count_of(std::int64_t n, const char* unit) {
  return std::to_string(n) + " " + unit + (n == 1 ? "" : "s") + " before";
}

}  // namespace

const std::vector<ReminderLead>& offered_reminder_leads() {
  static const std::vector<ReminderLead> leads = {0,        5 * MINUTE, 10 * MINUTE, 15 * MINUTE, 30 * MINUTE,
                                                  1 * HOUR, 2 * HOUR,   1 * DAY,     1 * WEEK};
  return leads;
}

std::optional<ReminderLead> parse_reminder_lead(std::string_view word) {
  if (word == "0") return 0;
  // Six characters leave at most five digits, so n stays within 99999 and n * unit cannot
  // overflow. A bare unit such as "m" is too short.
  if (word.size() < 2 || word.size() > 6) return std::nullopt;
  std::int64_t n = 0;
  for (char c : word.substr(0, word.size() - 1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  std::int64_t unit = 0;
  switch (word.back()) {
    case 'm': unit = MINUTE; break;
    case 'h': unit = HOUR; break;
    case 'd': unit = DAY; break;
    case 'w': unit = WEEK; break;
    default: return std::nullopt;
  }
  const std::int64_t lead = n * unit;
  // The limit itself passes: "28d" is 2419200 seconds, the same as "4w", while "29d" is refused.
  if (lead > LONGEST_LEAD) return std::nullopt;
  return lead;
}

std::string reminder_lead_text(ReminderLead lead) {
  if (lead == 0) return "At the start";
  if (lead % WEEK == 0) return count_of(lead / WEEK, "week");
  if (lead % DAY == 0) return count_of(lead / DAY, "day");
  if (lead % HOUR == 0) return count_of(lead / HOUR, "hour");
  if (lead % MINUTE == 0) return count_of(lead / MINUTE, "minute");
  return count_of(lead, "second");
}

ical::ComponentPtr make_reminder(ReminderLead lead, std::string_view summary) {
  auto a = std::make_shared<ical::Component>("VALARM");
  a->add(ical::Property("ACTION", "", "DISPLAY"));
  // DESCRIPTION is required of a DISPLAY alarm; an empty summary still gives one.
  a->add(ical::Property("DESCRIPTION", "", ical::text_escape(summary.empty() ? "Reminder" : summary)));
  a->add(ical::Property("TRIGGER", "", trigger_value(lead)));
  return a;
}

std::optional<ReminderLead> reminder_lead_of(const ical::Component& valarm) {
  if (valarm.has("REPEAT") || valarm.has("ACKNOWLEDGED") || valarm.has("RELATED-TO")) return std::nullopt;
  std::vector<Alarm> read;
  {
    // read_alarms works on an event: give it this one alarm.
    ical::Component holder("VEVENT");
    holder.add_child(ical::deep_copy(valarm));
    read = read_alarms(holder);
  }
  if (read.size() != 1 || !read[0].rings()) return std::nullopt;
  const AlarmTrigger& t = read[0].trigger;
  // An offset of -900 gives a lead of 900; a positive offset rings after the start, which no lead
  // can express.
  if (t.anchor != AlarmTrigger::Anchor::Start || t.offset > 0) return std::nullopt;
  return -t.offset;
}

}  // namespace mobrin
